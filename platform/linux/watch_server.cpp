// The door's watch socket: its sysop's screen to every watcher, their keys
// to the door as sysop keys.
//
// One packet per message (SOCK_SEQPACKET), sent without waiting: a watcher
// whose socket is full misses screens and gets the whole one when it has
// room again; nobody watching costs one descriptor in the idle poll.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "platform/linux/linux_ports.h"
#include "platform/linux/console_out.h"
#include "platform/linux/mono_clock.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal.h"
#include "platform/linux/wake.h"
#include "platform/linux/watch.h"
#include "platform/watch.h"

namespace linux_host {
namespace {

struct Watcher {
    int fd;
    bool current;  // has the latest screen
    bool blocked;  // its socket was full: wait until it has room
};

int listen_fd = -1;
std::string socket_path;
ino_t socket_ino = 0;
char crash_path[sizeof(sockaddr_un::sun_path)];  // for a signal handler
std::vector<Watcher> watchers;
std::string caller_name;  // for the INFO packet
bool local_session = false;
int64_t started_ms = 0;
WatchDir run_dir;
uint8_t frame[WATCH_SCREEN_SIZE];
bool frame_valid = false;
int64_t last_frame_ms = -WATCH_FRAME_MS;
int shell_from = -1;  // the watcher whose Alt-D the door has not acted on yet
// A watcher who connects is let in when the idle point's poll shows one,
// or, where the door is busy, at the screens' pace since that last looked.
bool listen_polled = false;  // the idle point's poll is watching for one
int64_t last_accept_ms = 0;
constexpr uint16_t ALT_D = 0x2000;

void close_watch()
{
    for (Watcher& w : watchers)
        close(w.fd);
    watchers.clear();
    if (listen_fd >= 0) {
        close(listen_fd);
        struct stat st;  // the door's own socket, never what took its name since
        if (lstat(socket_path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == socket_ino)
            unlink(socket_path.c_str());
        listen_fd = -1;
        crash_path[0] = 0;
    }
}

void drop_gone()
{
    std::erase_if(watchers, [](const Watcher& w) { return w.fd < 0; });
}

void drop(Watcher& w)
{
    if (shell_from == w.fd)
        shell_from = -1;
    close(w.fd);
    w.fd = -1;
}

// Only the door's own user, root, or (where the run directory's group may
// watch) a member of that group may watch it.
bool allowed(int fd)
{
    ucred cred;
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
           (cred.uid == geteuid() || cred.uid == 0 || (run_dir.group && watch_peer_in_group(fd, run_dir.gid)));
}

// The INFO packet: the caller, the line and the minutes on, each ended by
// a zero byte.
std::string info_packet()
{
    const std::string line = local_session ? "local" : uart_line_title();
    return std::string(1, char(WATCH_INFO)) + caller_name + '\0' + line + '\0' +
           std::to_string((mono_ms(COARSE) - started_ms) / 60000) + '\0';
}

void accept_watchers()
{
    for (;;) {
        const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (!allowed(fd) || watchers.size() >= WATCH_MAX) {
            close(fd);
            continue;
        }
        // Room for a few screens: a stopped watcher holds no more than that.
        const int room = int(4 * WATCH_SCREEN_SIZE);
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        const std::string info = info_packet();
        if (send(fd, info.data(), info.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
            close(fd);
            continue;
        }
        watchers.push_back({fd, false, false});
    }
}

// Keys are taken as typed while the keyboard has room; the rest wait in
// the sockets. A packet that is not a key is ignored.
// One packet from the watcher; false when it had none (or is gone).
bool read_key(Watcher& w)
{
    uint8_t buf[16];
    const ssize_t n = recv(w.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 3 && buf[0] == WATCH_KEY) {
        const uint16_t code = uint16_t(buf[1] | buf[2] << 8);
        if (term_key_typed(code) && code == ALT_D)
            shell_from = w.fd;
    }
    if (n > 0)
        return true;
    if (n == 0 || (errno != EAGAIN && errno != EINTR))
        drop(w);
    return false;
}

// A packet from each watcher in turn, as long as the keyboard has room,
// beginning where the last pass stopped: a full keyboard is shared, and a
// pass takes a bounded number of packets, so that no watcher's flood
// holds the door up.
constexpr int ROUNDS_PER_PASS = 16;
size_t next_reader = 0;

void read_all_keys()
{
    const size_t n = watchers.size();
    bool more = true;
    for (int round = 0; round < ROUNDS_PER_PASS && more; round++) {
        more = false;
        for (size_t k = 0; k < n && term_key_room(); k++) {
            Watcher& w = watchers[next_reader % n];
            next_reader = (next_reader + 1) % n;
            if (w.fd >= 0 && read_key(w))
                more = true;
        }
    }
    drop_gone();
}

void send_to_all(const void* data, size_t len)
{
    for (Watcher& w : watchers) {
        if (send(w.fd, data, len, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN && errno != ENOBUFS)
            drop(w);
    }
    drop_gone();
}

void tell(const std::string& why) { console_err("kelvane: this door cannot be watched: " + why + "\n"); }

void told_no_pick(bool pick, int node)
{
    if (pick)
        console_err("kelvane: --node auto: no node taken, the drop file's " + std::to_string(node) + " is used\n");
}

}  // namespace

int watch_poll_fds(pollfd* fds, int room_for)
{
    if (listen_fd < 0 || room_for < 1)
        return 0;
    int n = 0;
    fds[n++] = {listen_fd, POLLIN, 0};
    listen_polled = true;
    // A full keyboard takes no key: keys then wait unpolled, a hang-up is
    // seen once there is room again or a screen is due.
    const bool room = term_key_room();
    for (const Watcher& w : watchers) {
        if (n < room_for && (room || w.blocked))
            fds[n++] = {w.fd, short((room ? POLLIN : 0) | (w.blocked ? POLLOUT : 0)), 0};
    }
    return n;
}

void watch_polled(const pollfd* fds, int n)
{
    listen_polled = false;
    if (n < 1)
        return;
    last_accept_ms = mono_ms(COARSE);  // the poll has just looked
    bool keys = false;
    for (int i = 1; i < n; i++) {
        for (Watcher& w : watchers) {
            if (w.fd != fds[i].fd)
                continue;
            if (fds[i].revents & POLLOUT)
                w.blocked = false;
            if ((fds[i].revents & (POLLHUP | POLLERR)) && !term_key_room())
                drop(w);  // gone, and nothing more can be read from it now
            else if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                keys = true;
        }
    }
    drop_gone();
    if (keys)
        read_all_keys();
    if (fds[0].revents & POLLIN)
        accept_watchers();
}

// Also where the door never reaches its idle point (keys keep coming): a
// watcher who connects meanwhile is let in, at the screens' pace. A
// waiting door's wake asks nothing more: its poll has looked.
void watch_pump()
{
    if (listen_fd >= 0 && !listen_polled && mono_ms(COARSE) - last_accept_ms >= WATCH_FRAME_MS) {
        last_accept_ms = mono_ms(COARSE);
        accept_watchers();
    }
    if (!watchers.empty())
        read_all_keys();
}

int watch_screen()
{
    if (watchers.empty())
        return -1;
    // Within the pace nothing is compared: the idle point looks again then.
    const int64_t t = mono_ms(COARSE);
    if (t - last_frame_ms < WATCH_FRAME_MS)
        return int(last_frame_ms + WATCH_FRAME_MS - t);
    uint8_t now[WATCH_SCREEN_SIZE];
    now[0] = WATCH_SCREEN;
    memcpy(now + 1, real_hosts::local_text(0xB800), TEXT_BYTES);
    const real_hosts::Cursor& c = real_hosts::local_cursor();
    const uint8_t cur[4] = {c.row, c.col, c.start, c.end};
    memcpy(now + 4001, cur, 4);
    if (!frame_valid || memcmp(now, frame, sizeof frame) != 0) {
        for (Watcher& w : watchers)
            w.current = false;
    }
    const bool due = std::any_of(watchers.begin(), watchers.end(), [](const Watcher& w) {
        return !w.current && !w.blocked;
    });
    if (!due)
        return -1;
    memcpy(frame, now, sizeof frame);
    frame_valid = true;
    last_frame_ms = t;
    for (Watcher& w : watchers) {
        if (w.current || w.blocked)
            continue;
        if (send(w.fd, frame, sizeof frame, MSG_DONTWAIT | MSG_NOSIGNAL) == ssize_t(sizeof frame))
            w.current = true;
        else if (errno == EAGAIN || errno == ENOBUFS)
            w.blocked = true;
        else
            drop(w);
    }
    drop_gone();
    return -1;
}

bool watch_run_shell()
{
    const auto w = std::find_if(watchers.begin(), watchers.end(), [](const Watcher& x) { return x.fd == shell_from; });
    shell_from = -1;
    if (w == watchers.end())
        return false;
    // The screen it shows the sysop meanwhile goes first, whatever the pace.
    last_frame_ms = -WATCH_FRAME_MS;
    w->current = w->blocked = false;
    const int fd = w->fd;
    watch_screen();
    const uint8_t shell = WATCH_SHELL;
    if (send(fd, &shell, 1, MSG_DONTWAIT | MSG_NOSIGNAL) != 1)
        return true;
    while (!signal_pending()) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        wake_drain();
        uint8_t buf[16];
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            break;
        if (n > 0 && buf[0] == WATCH_SHELL_DONE)
            break;  // keys typed meanwhile were the shell's
    }
    for (Watcher& x : watchers)
        x.current = false;  // the screen again, whole
    return true;
}

void watch_console(const char* text, size_t len)
{
    if (watchers.empty())
        return;
    std::string packet(1, char(WATCH_TEXT));
    packet.append(text, len);
    send_to_all(packet.data(), packet.size());
}

void watch_crash_cleanup()
{
    if (crash_path[0])
        unlink(crash_path);
}

namespace {

int listen_as(int node, int pick, int local, const char* caller)
{
    std::string why;
    if (!watch_dir(&run_dir, &why)) {
        console_log_node(node);
        tell(why);
        told_no_pick(pick, node);
        return node;
    }
    char name[16];
    if (local || node <= 0)
        snprintf(name, sizeof name, "%s", local ? "local" : "nonode");
    else
        snprintf(name, sizeof name, "node%d", node);
    std::string path;
    int taken = node;
    const int fd = pick ? watch_listen_node(run_dir, &taken, &path, &socket_ino, &why)
                        : watch_listen(run_dir, name, &path, &socket_ino, &why);
    console_log_node(taken);
    if (!why.empty())
        tell(why);
    if (fd < 0) {
        told_no_pick(pick, node);
        return node;
    }
    listen_fd = fd;
    socket_path = path;
    memcpy(crash_path, path.c_str(), path.size() + 1);
    caller_name = caller ? caller : "";
    local_session = local != 0;
    started_ms = mono_ms(COARSE);
    return taken;
}

}  // namespace

}  // namespace linux_host

using namespace linux_host;

// A node to pick is the socket's name taken. The socket comes before the
// caller's first byte: a door the caller can see can be watched.
int platform_session(int node, int pick, int local, const char* caller)
{
    if (listen_fd >= 0) {
        console_log_node(node);
        return node;
    }
    // The watchers are closed after the door's exit handler has had its
    // last words.
    atexit(close_watch);
    return listen_as(node, pick, local, caller);
}
