// The inherited link: a terminal or a connected socket that the BBS
// opened and handed to the door by its number.
#include <bitset>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/link.h"
#include "platform/host/tty_line.h"
#include "platform/uart_regs.h"

namespace host {
namespace {

// The descriptors open when the program was loaded, before the door opened
// any of its own: a number that names one of the door's own is no line
// the BBS handed over, however open it is.
struct AtStart {
    static constexpr int COUNT = 1024;
    std::bitset<COUNT> open;
    AtStart()
    {
        for (int fd = 0; fd < COUNT; fd++)
            open[size_t(fd)] = fcntl(fd, F_GETFD) >= 0;
    }
} at_start;

bool inherited(int fd)
{
    return fd >= 0 && (fd >= AtStart::COUNT || at_start.open[size_t(fd)]) && fcntl(fd, F_GETFD) >= 0;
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

class FdLink : public Link {
public:
    FdLink(int fd, bool socket, TtySavedPtr saved, int flags_found)
        : fd_(fd), socket_(socket), saved_(std::move(saved)), flags_found_(flags_found)
    {
    }
    ~FdLink() override { close(fd_); }

    int fd() const override { return fd_; }
    // A socket is the BBS's too: its flags stay as they are, each call
    // says that it must not wait.
    ssize_t read(uint8_t* buf, size_t n) override
    {
        return socket_ ? recv(fd_, buf, n, MSG_DONTWAIT) : ::read(fd_, buf, n);
    }
    ssize_t write(const uint8_t* buf, size_t n) override
    {
        return socket_ ? send(fd_, buf, n, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd_, buf, n);
    }
    void set_line(const model::LineParams&) override {}
    void set_modem(bool, bool) override {}
    uint8_t modem_in() override { return UART_MSR_CTS | UART_MSR_DSR | UART_MSR_DCD; }
    size_t queued() override
    {
        int n = 0;  // TIOCOUTQ is SIOCOUTQ for a socket
        return ioctl(fd_, TIOCOUTQ, &n) == 0 && n > 0 ? size_t(n) : 0;
    }
    void give_back() override
    {
        if (saved_)
            tty_restore(fd_, *saved_);
        if (flags_found_ >= 0)
            fcntl(fd_, F_SETFL, flags_found_);
    }

private:
    int fd_;  // the door's own copy, closed on exec
    bool socket_;
    TtySavedPtr saved_;
    int flags_found_;  // the shared flags, where the door had to change them; else -1
};

// A terminal of the door's own, that does not wait: reopened where it can
// be, so that the BBS's descriptor keeps its flags.
int own_terminal(int fd, int* flags_found)
{
    const int own = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own >= 0)
        return own;
    const int dup = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (dup >= 0 && (*flags_found = fcntl(dup, F_GETFL)) >= 0)
        fcntl(dup, F_SETFL, *flags_found | O_NONBLOCK);
    return dup;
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
    int flags_found = -1;
    const int own = socket ? fcntl(fd, F_DUPFD_CLOEXEC, 3) : own_terminal(fd, &flags_found);
    if (own < 0) {
        why->reason = strerror(errno);
        return nullptr;
    }
    if (fd > STDERR_FILENO)
        close(fd);  // a program the sysop starts must not get the caller's line
    TtySavedPtr saved = socket ? nullptr : tty_take_over(own);
    return std::make_unique<FdLink>(own, socket, std::move(saved), flags_found);
}

}  // namespace host
