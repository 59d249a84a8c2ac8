// Telling lines apart by what they are, not by what they are called.
#include "platform/linux/own_line.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace linux_host {
namespace {

// The controlling terminal's device number from the kernel's own word for
// it (the tty_nr of /proc/self/stat); 0 when there is none.
dev_t read_controlling_terminal()
{
    FILE* f = fopen("/proc/self/stat", "re");
    if (!f)
        return 0;
    char buf[1024];
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    const char* p = strrchr(buf, ')');  // the command's name may hold anything
    unsigned long nr = 0;
    if (!p || sscanf(p + 1, " %*c %*d %*d %*d %lu", &nr) != 1)
        return 0;
    return makedev((nr >> 8) & 0xFFF, (nr & 0xFF) | ((nr >> 12) & 0xFFF00));
}

// Read once: the door never takes another controlling terminal, and each
// line it is handed is asked about it during start-up. A child (which may
// start a session of its own) reads it again.
bool ctty_known = false;
dev_t ctty = 0;

dev_t controlling_terminal()
{
    if (!ctty_known) {
        static const bool reset_in_child = pthread_atfork(nullptr, nullptr, [] { ctty_known = false; }) == 0;
        ctty = read_controlling_terminal();
        ctty_known = reset_in_child;
    }
    return ctty;
}

// The device number of the terminal `name` (ttyS0) from its dev file in
// the kernel's list of terminals ("4:64"); 0 when it has none.
dev_t terminal_named(const std::string& tty_class, const std::string& name)
{
    FILE* f = name.empty() || name.find('/') != std::string::npos
                  ? nullptr
                  : fopen((tty_class + "/" + name + "/dev").c_str(), "re");
    unsigned maj = 0, min = 0;
    const bool read = f && fscanf(f, "%u:%u", &maj, &min) == 2;
    if (f)
        fclose(f);
    return read ? makedev(maj, min) : 0;
}

// The last name in an active file: the terminal behind /dev/console (of
// the console's list) or /dev/tty0 (the foreground virtual console).
std::string active_of(const std::string& tty_class, const char* alias)
{
    FILE* f = fopen((tty_class + "/" + alias + "/active").c_str(), "re");
    if (!f)
        return "";
    char buf[256];
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    std::string last, word;
    for (const char* p = buf;; p++) {
        if (*p && *p != ' ' && *p != '\t' && *p != '\n') {
            word += *p;
            continue;
        }
        if (!word.empty())
            last = word;
        word.clear();
        if (!*p)
            return last;
    }
}

const dev_t DEV_TTY = makedev(5, 0), DEV_CONSOLE = makedev(5, 1), DEV_TTY0 = makedev(4, 0);

}  // namespace

// /dev/tty, /dev/console and /dev/tty0 opened or named stand for another
// terminal; the console may be on tty0, which stands for yet another.
dev_t line_terminal_of(const struct stat& st, const char* tty_class)
{
    if (st.st_rdev == DEV_TTY)
        return controlling_terminal();
    dev_t dev = st.st_rdev;
    if (dev == DEV_CONSOLE)
        dev = terminal_named(tty_class, active_of(tty_class, "console"));
    if (dev == DEV_TTY0)
        dev = terminal_named(tty_class, active_of(tty_class, "tty0"));
    return dev;
}

namespace {

// The socket's peer as bytes; empty where it has none worth comparing (a
// Unix socket's peer is often unnamed, so that unrelated ones would match).
bool peer_of(int fd, sockaddr_storage* peer, socklen_t* len)
{
    *len = sizeof *peer;
    return getpeername(fd, reinterpret_cast<sockaddr*>(peer), len) == 0 &&
           (peer->ss_family == AF_INET || peer->ss_family == AF_INET6);
}

struct Noted {
    struct stat st;
    sockaddr_storage peer;
    socklen_t peer_len;  // 0: no peer to compare
};
constexpr int NOTED_MAX = 8;
Noted noted[NOTED_MAX];
int noted_count = 0;

}  // namespace

bool line_same(const struct stat& a, const struct stat& b)
{
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) {
        const dev_t ta = line_terminal_of(a), tb = line_terminal_of(b);
        return ta && ta == tb;
    }
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool link_same_line(int a, int b)
{
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && line_same(sa, sb);
}

namespace {
// The door's standard input, output and error, looked at once: the door
// never puts another file there (a descriptor it opens while one is closed
// is not its own), and each line it is handed is asked about them during
// start-up. A child looks again.
struct Standard {
    bool open[3];
    struct stat st[3];
};

const Standard& standard_descriptors()
{
    static Standard s;
    static bool known = false;
    if (!known) {
        static const bool reset_in_child = pthread_atfork(nullptr, nullptr, [] { known = false; }) == 0;
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++)
            s.open[fd] = fstat(fd, &s.st[fd]) == 0;
        known = reset_in_child;
    }
    return s;
}
}  // namespace

bool line_is_doors_own(const struct stat& st)
{
    const Standard& own = standard_descriptors();
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++)
        if (own.open[fd] && line_same(st, own.st[fd]))
            return true;
    const dev_t ctty = controlling_terminal();
    return ctty && S_ISCHR(st.st_mode) && line_terminal_of(st) == ctty;
}

bool line_fd_is_doors_own(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && line_is_doors_own(st);
}

void line_note_callers(const struct stat& st, int fd)
{
    if (noted_count >= NOTED_MAX)
        return;
    Noted& n = noted[noted_count++];
    n.st = st;
    if (fd < 0 || !S_ISSOCK(st.st_mode) || !peer_of(fd, &n.peer, &n.peer_len))
        n.peer_len = 0;
}

bool line_fd_is_callers(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    sockaddr_storage peer;
    socklen_t len = 0;
    if (!S_ISSOCK(st.st_mode) || !peer_of(fd, &peer, &len))
        len = 0;
    for (int i = 0; i < noted_count; i++) {
        const Noted& n = noted[i];
        if (line_same(st, n.st) || (len && len == n.peer_len && memcmp(&peer, &n.peer, len) == 0))
            return true;
    }
    return false;
}

}  // namespace linux_host
