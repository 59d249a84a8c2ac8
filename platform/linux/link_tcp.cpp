// The connect-back link: a BBS that listens for its door on a TCP port
// and passes the bytes on to its caller.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "platform/linux/link.h"
#include "platform/linux/mono_clock.h"

namespace linux_host {
namespace {

// Start-up ends within five seconds however the BBS answers, or fails to.
constexpr int CONNECT_MS = 4000;
constexpr size_t HOST_MAX = 253;  // the longest DNS name

// The addresses to try, in order. The door is one static program, which
// cannot load the C library's name services: a BBS on this machine is
// "localhost", any other is named by its address.
bool addresses(const std::string& host, int port, std::vector<sockaddr_storage>* out)
{
    const std::string name = host == "localhost" ? "127.0.0.1" : host;
    sockaddr_storage s = {};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&s);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&s);
    if (inet_pton(AF_INET, name.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(uint16_t(port));
        out->push_back(s);
        if (host != "localhost")
            return true;
        s = {};
        v6->sin6_addr = in6addr_loopback;
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(uint16_t(port));
        out->push_back(s);
        return true;
    }
    if (inet_pton(AF_INET6, name.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(uint16_t(port));
        out->push_back(s);
        return true;
    }
    return false;
}

// A connected socket, or -1 with `err` an errno (ETIMEDOUT past the deadline).
int connect_by(const sockaddr_storage& a, int64_t deadline, int* err)
{
    const int fd = socket(a.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    const socklen_t len = a.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    int e = connect(fd, reinterpret_cast<const sockaddr*>(&a), len) == 0 ? 0 : errno;
    while (e == EINPROGRESS || e == EINTR) {
        pollfd p = {fd, POLLOUT, 0};
        const int64_t left = deadline - mono_ms();
        if (left <= 0) {
            e = ETIMEDOUT;
            break;
        }
        if (poll(&p, 1, int(left)) == 1) {
            socklen_t elen = sizeof e;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &elen) != 0)
                e = errno;
        }
    }
    if (e == 0)
        return fd;
    close(fd);
    *err = e;
    return -1;
}

}  // namespace

bool link_tcp_address(const std::string& text, std::string* host, int* port, std::string* why)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        *why = "not HOST:PORT";
        return false;
    }
    std::string h = text.substr(0, colon);
    const std::string p = text.substr(colon + 1);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']')
        h = h.substr(1, h.size() - 2);
    else if (h.find(':') != std::string::npos) {
        *why = "an IPv6 address goes in brackets: [ADDRESS]:PORT";
        return false;
    }
    if (h.empty() || h.size() > HOST_MAX) {
        *why = h.empty() ? "no host before the port" : "the host is too long";
        return false;
    }
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) {
        *why = "the port is not a number";
        return false;
    }
    *port = std::stoi(p);
    if (*port < 1 || *port > 65535) {
        *why = "port " + p + " is out of range (1-65535)";
        return false;
    }
    *host = h;
    return true;
}

std::unique_ptr<Link> link_open_tcp(const std::string& where, LinkRefusal* why)
{
    std::string host;
    int port;
    if (!link_tcp_address(where, &host, &port, &why->reason))
        return nullptr;
    std::vector<sockaddr_storage> to;
    if (!addresses(host, port, &to)) {
        why->reason = host + " is not an IP address or localhost";
        return nullptr;
    }
    const int64_t deadline = mono_ms() + CONNECT_MS;
    int err = 0;  // the first address's: localhost's IPv6 is only a second try
    for (const sockaddr_storage& a : to) {
        int e;
        const int fd = connect_by(a, deadline, &e);
        if (fd >= 0)
            return link_socket(fd);
        if (!err || e == ETIMEDOUT)
            err = e;
        if (e == ETIMEDOUT)
            break;
    }
    why->reason = err == ETIMEDOUT ? "no answer within " + std::to_string(CONNECT_MS / 1000) + " seconds"
                                   : std::string(strerror(err));
    return nullptr;
}

}  // namespace linux_host
