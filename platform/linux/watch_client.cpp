// `kelvane --watch`: a running door's sysop screen in this terminal, painted
// by the door's own console code, and this keyboard's keys sent to the door
// as its sysop's. Ctrl-] detaches.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "platform/bios.h"
#include "platform/common/cp437.h"
#include "platform/common/printable.h"
#include "platform/dos.h"
#include "platform/linux/shell.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal.h"
#include "platform/linux/wake.h"
#include "platform/linux/watch.h"
#include "platform/watch.h"

namespace linux_host {
namespace {

constexpr uint8_t DETACH = 0x1D;  // Ctrl-], as telnet and ssh use it
constexpr uint16_t ALT_D = 0x2000;  // the shell's key
constexpr int INFO_WAIT_MS = 2000;

int connect_to(const std::string& path)
{
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(a.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// Text a door sent, for this terminal: never a control code.
std::string shown(const std::string& cp437)
{
    std::string out;
    for (const char c : cp437) {
        char u[3];
        out.append(u, size_t(cp437_glyph_to_utf8(static_cast<unsigned char>(c), u)));
    }
    return out;
}

// Whose door it is: the user's name from /etc/passwd (the door is linked
// statically, without the name services), else the number.
std::string user_name(uid_t uid)
{
    FILE* f = fopen("/etc/passwd", "re");
    char line[1024];
    std::string name = std::to_string(uid);
    std::string want(1, ':');
    want += std::to_string(uid);
    want += ':';
    while (f && fgets(line, sizeof line, f)) {
        char* password = strchr(line, ':');  // name:password:uid:...
        char* id = password ? strchr(password + 1, ':') : nullptr;
        if (id && strncmp(id, want.c_str(), want.size()) == 0) {
            *password = 0;
            name = printable(line);
            break;
        }
    }
    if (f)
        fclose(f);
    return name;
}

// What a door's first packet says of its session.
struct Info {
    std::string caller, line, minutes;  // as the door sent them
};

// The door's first packet. False when the door closed on us (another
// user's door) or said nothing in time.
bool read_info(int fd, Info* info)
{
    pollfd p = {fd, POLLIN, 0};
    char buf[512];
    if (poll(&p, 1, INFO_WAIT_MS) != 1)
        return false;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 1 || buf[0] != WATCH_INFO)
        return false;
    std::string* field[] = {&info->caller, &info->line, &info->minutes};
    size_t f = 0;
    for (ssize_t i = 1; i < n && f < 3; i++) {
        if (buf[i])
            *field[f] += buf[i];
        else
            f++;
    }
    return true;
}

// Why a door on a socket is not watched.
enum class NotWatched { GONE, UNTRUSTED, REFUSED };

// The door on a socket: connected, its user trusted by the directory, its
// first packet read. -1 with `not_watched` and `why` said when it is not to
// be watched.
int attach(const WatchDir& d, const std::string& name, Info* info, ucred* door, NotWatched* not_watched,
           std::string* why)
{
    const int fd = connect_to(d.path + "/" + name);
    if (fd < 0) {
        *not_watched = NotWatched::GONE;
        *why = strerror(errno);
        return -1;
    }
    ucred cred;
    if (!watch_peer_trusted(fd, d, &cred)) {
        *not_watched = NotWatched::UNTRUSTED;
        *why = "its door runs as user " + std::to_string(cred.uid) + ", whom " + d.path + " does not trust";
        close(fd);
        return -1;
    }
    if (!read_info(fd, info)) {
        *not_watched = NotWatched::REFUSED;
        *why = "the door refused to be watched";
        close(fd);
        return -1;
    }
    *door = cred;
    return fd;
}

// The sockets of one directory, by name; `err`, why it could not be read
// (0: it was).
std::vector<std::string> sockets_in(const std::string& dir, int* err)
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    *err = d ? 0 : errno;
    while (d) {
        const dirent* e = readdir(d);
        if (!e)
            break;
        struct stat st;
        if (lstat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            names.push_back(e->d_name);
    }
    if (d)
        closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

int list(const std::vector<WatchDir>& dirs)
{
    bool any = false;
    std::string where;
    std::vector<std::string> unlisted;
    for (const WatchDir& d : dirs) {
        int err;
        const std::vector<std::string> names = sockets_in(d.path, &err);
        // A directory this user may not read may hold doors all the same.
        const std::string unread = err ? d.path + ": " + strerror(err) : "";
        where += (where.empty() ? "" : ", ") + (err ? unread : d.path);
        if (err)
            unlisted.push_back(unread);
        for (const std::string& name : names) {
            Info info;
            ucred door = {};
            NotWatched no;
            std::string why;
            const int fd = attach(d, name, &info, &door, &no, &why);
            if (fd < 0) {
                if (no == NotWatched::UNTRUSTED)
                    printf("%s  %s/%s: %s\n", shown(name).c_str(), d.path.c_str(), shown(name).c_str(), why.c_str());
                continue;
            }
            close(fd);
            any = true;
            printf("%s  %s  %s min  %s  pid %d  user %s  (%s)\n", shown(name).c_str(), shown(info.caller).c_str(),
                   shown(info.minutes).c_str(), shown(info.line).c_str(), int(door.pid), user_name(door.uid).c_str(),
                   d.path.c_str());
        }
    }
    if (!any)
        printf("No door is running (%s).\n", where.empty() ? "no run directory" : where.c_str());
    for (size_t i = 0; any && i < unlisted.size(); i++)
        printf("Not listed: %s.\n", unlisted[i].c_str());
    return 0;
}

// The door's packets until it has none; false once it has ended.
bool take_packets(int fd, bool* run_shell)
{
    for (;;) {
        uint8_t buf[WATCH_SCREEN_SIZE + 1024];
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;
        if (n == 0)
            return false;
        if (buf[0] == WATCH_SCREEN && size_t(n) == WATCH_SCREEN_SIZE) {
            memcpy(real_hosts::local_text(0xB800), buf + 1, TEXT_BYTES);
            real_hosts::Cursor& c = real_hosts::local_cursor();
            c.row = buf[4001];
            c.col = buf[4002];
            c.start = buf[4003];
            c.end = buf[4004];
        } else if (buf[0] == WATCH_SHELL && n == 1) {
            *run_shell = true;
        } else if (buf[0] == WATCH_TEXT) {
            term_console_glyphs(reinterpret_cast<const char*>(buf + 1), size_t(n - 1));
        }
    }
}

void say(const std::string& text) { term_console_write(text.data(), text.size()); }

// `whose`: "door of user U on NODE", for what is said here.
int watch(int fd, const std::string& whose)
{
    printf("Attached to the %s.\n", whose.c_str());
    fflush(stdout);
    real_hosts::local_setup();
    bool asked_shell = false;  // this keyboard's Alt-D went to the door: its shell may come
    for (;;) {
        bool run_shell = false;
        const bool open = take_packets(fd, &run_shell);
        term_paint();
        if (!open) {
            say("The " + whose + " has ended.\n");
            return 0;
        }
        // Only a shell this keyboard asked for: a door of another user
        // cannot start one here of its own accord.
        if (run_shell && asked_shell) {
            asked_shell = false;
            linux_host::watcher_shell();  // here, in this terminal: no door listens in this process
            const uint8_t done = WATCH_SHELL_DONE;
            send(fd, &done, 1, MSG_NOSIGNAL);
        }
        if (!real_hosts::local_present())
            return 1;
        while (bios_key_peek()) {
            const uint16_t code = bios_key_read();
            if ((code & 0xFF) == DETACH) {
                say("Detached from the " + whose + ".\n");
                return 0;
            }
            if (code == ALT_D)
                asked_shell = true;
            const uint8_t key[3] = {WATCH_KEY, uint8_t(code), uint8_t(code >> 8)};
            if (send(fd, key, sizeof key, MSG_NOSIGNAL) < 0)
                break;  // the door is gone: its end is read next
        }
        pollfd fds[3] = {{fd, POLLIN, 0}, {term_key_fd(), POLLIN, 0}, {wake_fd(), POLLIN, 0}};
        if (poll(fds, 3, -1) < 0 || (fds[1].revents & POLLIN))
            term_keys_maybe();
        if (fds[1].fd >= 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)))
            term_keyboard_gone();
        wake_drain();
        check_signal();
        term_check_stop();
    }
}

}  // namespace
}  // namespace linux_host

using namespace linux_host;

int platform_watch(const char* node)
{
    // The terminal it runs in is the watcher's, whatever the door's settings
    // in the environment say: it has no caller and no other console.
    unsetenv("KELVANE_CONSOLE");
    for (int com = 1; com <= 4; com++)
        unsetenv(("KELVANE_COM" + std::to_string(com)).c_str());
    std::vector<std::string> refused;
    const std::vector<WatchDir> dirs = watch_dirs(&refused);
    for (const std::string& why : refused)
        fprintf(stderr, "kelvane: not watching there: %s\n", why.c_str());
    if (!node)
        return list(dirs);
    std::string name = node;
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
        name = "node" + name;
    // A door's socket is named with letters, digits and '-' (node3,
    // node3-1234, local): nothing else is looked for, so no path.
    constexpr char NAME_CHARS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-";
    if (name.empty() || name.find_first_not_of(NAME_CHARS) != std::string::npos || name[0] == '-') {
        fprintf(stderr, "kelvane: %s is no node's name\n", printable(node).c_str());
        return 1;
    }
    // The first directory with a door of that name is the door's.
    std::string where, why = "no run directory";
    for (const WatchDir& d : dirs) {
        where += (where.empty() ? "" : ", ") + d.path;
        struct stat st;
        if (lstat((d.path + "/" + name).c_str(), &st) != 0) {
            why = strerror(errno);
            continue;
        }
        Info info;
        ucred door = {};
        NotWatched no;
        const int fd = attach(d, name, &info, &door, &no, &why);
        if (fd >= 0)
            return watch(fd, "door of user " + user_name(door.uid) + " on " + name);
        if (no == NotWatched::REFUSED) {
            fprintf(stderr, "kelvane: the door on %s refused to be watched\n", name.c_str());
            return 1;
        }
        if (no == NotWatched::UNTRUSTED) {
            fprintf(stderr, "kelvane: not watching %s: %s\n", name.c_str(), why.c_str());
            return 1;
        }
    }
    if (where.empty())
        fprintf(stderr, "kelvane: no door is running as %s (%s)\n", name.c_str(), why.c_str());
    else
        fprintf(stderr, "kelvane: no door is running as %s in %s (%s)\n", name.c_str(), where.c_str(), why.c_str());
    return 1;
}
