/*
 * Finds an unused loopback port for a service under test and connects to it, retrying while the
 * service is still starting.
 */
#include "tests/support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    return a;
}
}  // namespace

int free_port()
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    // Binding to port 0 lets the kernel choose, and getsockname then tells which port it took.
    const bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    close(s);
    return ok ? ntohs(a.sin_port) : -1;
}

int connect_when_listening(int port)
{
    // 500 tries with 10 ms between them make the five seconds. Each takes a new socket, since one
    // whose connect failed is not portably reusable.
    for (int tries = 0; tries < 500; tries++) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in a = loopback(port);
        if (connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
            return s;
        close(s);
        usleep(10000);
    }
    return -1;
}
