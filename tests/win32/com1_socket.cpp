/*
 * Joins two ends of a loopback connection: the driver opens one as COM1, named by handle number in
 * the environment, and the test plays the caller on the other. The variable has to be set before
 * the session opens, because the driver finds its end through it. Both timed reads share one loop,
 * and a short result means that time ran out or the connection ended.
 */
#include "tests/win32/com1_socket.h"

#include <windows.h>  // after winsock2.h

#include "tests/support/com1_session.h"
#include "tests/win32/socket_pair.h"

Com1Socket::Com1Socket()
{
    SOCKET door;
    if (!loopback_pair(&door, &caller_)) {
        ADD_FAILURE() << "no loopback connection";
        return;
    }
    _putenv_s("KELVANE_COM1", ("socket:" + handle_number(door)).c_str());
    open_com1_session();
}

Com1Socket::~Com1Socket() { hang_up(); }

void Com1Socket::type(const std::string& bytes)
{
    EXPECT_EQ(send(caller_, bytes.data(), int(bytes.size()), 0), int(bytes.size()));
}

std::string Com1Socket::take_until(size_t n, unsigned ms)
{
    std::string got;
    const ULONGLONG deadline = GetTickCount64() + ms;
    while (got.size() < n) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            break;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(caller_, &readable);
        const ULONGLONG left = deadline - now;
        // 1500 ms left gives 1 s and 500000 us.
        timeval tv = {long(left / 1000), long(left % 1000 * 1000)};
        if (select(0, &readable, nullptr, nullptr, &tv) <= 0)
            break;
        char buf[4096];
        const int r = recv(caller_, buf, sizeof buf, 0);
        if (r <= 0)
            break;
        got.append(buf, size_t(r));
    }
    return got;
}

size_t Com1Socket::unread()
{
    u_long n = 0;
    return ioctlsocket(caller_, FIONREAD, &n) == 0 ? size_t(n) : 0;
}

// No count reaches SIZE_MAX, so only the deadline or a closed line ends this.
std::string Com1Socket::take(unsigned ms) { return take_until(SIZE_MAX, ms); }

void Com1Socket::hang_up()
{
    if (caller_ != INVALID_SOCKET)
        closesocket(caller_);
    // Makes a second call, such as the destructor's, do nothing.
    caller_ = INVALID_SOCKET;
}
