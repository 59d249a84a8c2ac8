// The inherited link: a terminal or a connected socket that the BBS
// opened and handed to the door by its number.
#include <algorithm>
#include <bitset>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/link.h"
#include "platform/linux/terminal.h"
#include "platform/linux/tty_line.h"
#include "platform/uart_regs.h"

namespace linux_host {
namespace {

// The descriptors open when the program was loaded, before the door opened
// any of its own: a number that names one of the door's own is no line
// the BBS handed over, however open it is. Read from the list of those
// open, not by asking after every number; where there is no such list,
// numbers the door has marked close-on-exec are its own (whatever it was
// handed survived an exec, so is not marked).
struct AtStart {
    static constexpr int COUNT = 1024;
    std::bitset<COUNT> open;
    bool listed = false;
    AtStart()
    {
        const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return;
        alignas(8) char buf[4096];
        for (ssize_t n; (n = getdents64(dir, buf, sizeof buf)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* d = reinterpret_cast<const dirent64*>(buf + at);
                const int fd = atoi(d->d_name);
                if (fd != dir && fd >= 0 && fd < COUNT && d->d_name[0] != '.')
                    open[size_t(fd)] = true;
                at += d->d_reclen;
            }
        }
        close(dir);
        listed = true;
    }
} at_start;

bool inherited(int fd)
{
    const int flags = fd >= 0 ? fcntl(fd, F_GETFD) : -1;
    if (flags < 0)
        return false;
    if (!at_start.listed)
        return !(flags & FD_CLOEXEC);
    return fd >= AtStart::COUNT || at_start.open[size_t(fd)];
}

const char* kind_of(int fd, const struct stat& st)
{
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    if (S_ISCHR(st.st_mode))
        return isatty(fd) ? "a terminal" : "a character device";
    return S_ISREG(st.st_mode)    ? "a regular file"
           : S_ISFIFO(st.st_mode) ? "a pipe"
           : S_ISDIR(st.st_mode)  ? "a directory"
           : S_ISBLK(st.st_mode)  ? "a block device"
                                  : "a descriptor of another kind";
}

// Null when the socket carries a caller.
const char* not_a_connection(int fd)
{
    int v = 0;
    socklen_t len = sizeof v;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &v, &len) == 0 && v)
        return "a listening socket, not a caller's connection";
    len = sizeof v;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &v, &len) == 0 && v != SOCK_STREAM)
        return "not a stream socket";
    sockaddr_storage peer;
    socklen_t plen = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &plen) != 0)
        return errno == ENOTCONN ? "a socket not connected to a caller" : strerror(errno);
    return nullptr;
}

// One descriptor both ways, or (standard input and output on two pipes or
// sockets) one for each way.
class FdLink : public Link {
public:
    struct End {
        int fd = -1;           // the door's own copy, closed on exec
        bool socket = false;
        bool waits = false;    // shares the BBS's blocking description: written only when it has room
    };
    // Nagle's rule held each short run (a prompt behind a page) until the
    // far side acknowledged the last, as long as its delayed ACK: the
    // binding sends whole batches or what an idle point leaves, so a TCP
    // line goes without it while the door runs, and gets it back after.
    FdLink(End in, End out, TtySavedPtr saved) : in_(in), out_(out), saved_(std::move(saved))
    {
        int on = 0;
        socklen_t len = sizeof on;
        const int one = 1;
        nagle_ = out_.socket && getsockopt(out_.fd, IPPROTO_TCP, TCP_NODELAY, &on, &len) == 0 && !on &&
                 setsockopt(out_.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
    }
    ~FdLink() override
    {
        close(in_.fd);
        if (out_.fd != in_.fd)
            close(out_.fd);
    }

    int fd() const override { return in_.fd; }
    int out_fd() const override { return out_.fd; }
    // A socket is the BBS's too: its flags stay as they are, each call
    // says that it must not wait.
    ssize_t read(uint8_t* buf, size_t n) override
    {
        return in_.socket ? recv(in_.fd, buf, n, MSG_DONTWAIT) : ::read(in_.fd, buf, n);
    }
    ssize_t write(const uint8_t* buf, size_t n) override
    {
        if (out_.socket)
            return send(out_.fd, buf, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        // A blocking pipe with room takes PIPE_BUF at once without waiting.
        return ::write(out_.fd, buf, out_.waits ? std::min<size_t>(n, PIPE_BUF) : n);
    }
    bool write_never_waits() const override { return !out_.waits; }
    void set_line(const model::LineParams&) override {}
    void set_modem(bool, bool) override {}
    uint8_t modem_in() override { return UART_MSR_CTS | UART_MSR_DSR | UART_MSR_DCD; }
    bool has_modem_lines() const override { return false; }
    size_t queued() override
    {
        int n = 0;  // TIOCOUTQ is SIOCOUTQ for a socket; a pipe's bytes are the far side's already
        return (out_.socket || saved_) && ioctl(out_.fd, TIOCOUTQ, &n) == 0 && n > 0 ? size_t(n) : 0;
    }
    void give_back() override
    {
        if (saved_)
            tty_restore(in_.fd, *saved_);
        const int off = 0;
        if (nagle_)
            setsockopt(out_.fd, IPPROTO_TCP, TCP_NODELAY, &off, sizeof off);
    }

private:
    End in_, out_;
    TtySavedPtr saved_;
    bool nagle_ = false;  // the socket had Nagle's rule on: given back with it
};

// A terminal or pipe of the door's own, that does not wait: reopened
// where it can be, so that the BBS's descriptor keeps its flags. `access`
// is the way the door uses it: a pipe reopened for both ways would keep
// its own far side open. Where it cannot be reopened, a copy that shares
// the BBS's description, whose flags stay the BBS's: `waits` says so.
int own_copy(int fd, int access, bool* waits)
{
    const int own = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own >= 0)
        return own;
    const int dup = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    *waits = dup >= 0 && !(fcntl(dup, F_GETFL) & O_NONBLOCK);
    return dup;
}

// One end of a pair: a pipe or a connected socket that reads (or writes).
const char* not_an_end(int fd, bool in)
{
    struct stat st;
    if (!inherited(fd))
        return "not open";
    if (fstat(fd, &st) != 0)
        return strerror(errno);
    if (S_ISSOCK(st.st_mode))
        return not_a_connection(fd);
    if (!S_ISFIFO(st.st_mode))
        return kind_of(fd, st);
    const int access = fcntl(fd, F_GETFL) & O_ACCMODE;
    if (access == (in ? O_WRONLY : O_RDONLY))
        return in ? "a pipe's writing end" : "a pipe's reading end";
    return nullptr;
}

FdLink::End own_end(int fd, bool in)
{
    struct stat st;
    FdLink::End e;
    e.socket = fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
    e.fd = e.socket ? fcntl(fd, F_DUPFD_CLOEXEC, 3) : own_copy(fd, in ? O_RDONLY : O_WRONLY, &e.waits);
    return e;
}

}  // namespace

std::unique_ptr<Link> link_open_fd(int fd, bool socket_only, LinkRefusal* why)
{
    struct stat st;
    if (!inherited(fd)) {
        why->reason = "not an open descriptor";
        return nullptr;
    }
    if (fstat(fd, &st) != 0) {
        why->reason = strerror(errno);
        return nullptr;
    }
    const bool socket = S_ISSOCK(st.st_mode);
    if (socket) {
        if (const char* reason = not_a_connection(fd)) {
            why->reason = reason;
            return nullptr;
        }
    } else if (socket_only || !isatty(fd)) {
        why->reason = std::string(socket_only ? "not a socket but " : "not a terminal or a socket but ") +
                      kind_of(fd, st);
        return nullptr;
    }
    FdLink::End end;
    end.socket = socket;
    end.fd = socket ? fcntl(fd, F_DUPFD_CLOEXEC, 3) : own_copy(fd, O_RDWR, &end.waits);
    if (end.fd < 0) {
        why->reason = strerror(errno);
        return nullptr;
    }
    const int own = end.fd;
    if (fd > STDERR_FILENO)
        close(fd);  // a program the sysop starts must not get the caller's line
    TtySavedPtr saved = socket ? nullptr : tty_take_over(own);
    return std::make_unique<FdLink>(end, end, std::move(saved));
}

std::unique_ptr<Link> link_open_pair(int in, int out, LinkRefusal* why)
{
    for (const int fd : {in, out}) {
        if (const char* reason = not_an_end(fd, fd == in)) {
            why->reason = (fd == in ? "standard input is " : "standard output is ") + std::string(reason) +
                          " (a line is one terminal or socket on both, or a pipe or socket each)";
            return nullptr;
        }
    }
    FdLink::End e_in = own_end(in, true), e_out = own_end(out, false);
    if (e_in.fd < 0 || e_out.fd < 0) {
        why->reason = strerror(errno);
        for (const FdLink::End& e : {e_in, e_out}) {
            if (e.fd >= 0)
                close(e.fd);
        }
        return nullptr;
    }
    term_is_callers();  // standard output is the caller's: console text goes to standard error
    return std::make_unique<FdLink>(e_in, e_out, nullptr);
}

std::unique_ptr<Link> link_socket(int fd)
{
    FdLink::End e;
    e.fd = fd;
    e.socket = true;
    return std::make_unique<FdLink>(e, e, nullptr);
}

}  // namespace linux_host
