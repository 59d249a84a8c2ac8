/*
 * Connects two TCP sockets within one process by listening on the loopback, connecting to that
 * listener and accepting. Opening the listener also starts Winsock, so it must precede the
 * connecting socket. On success both ends belong to the caller; the listener is already closed.
 */
#include "tests/win32/socket_pair.h"

#include <windows.h>  // after winsock2.h

namespace {
bool started()
{
    static const bool ok = [] {
        WSADATA wsa;
        return WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    }();
    return ok;
}

// Sockets are born inheritable: a test hands on only the one it means to.
SOCKET private_socket()
{
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s != INVALID_SOCKET)
        SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return s;
}
}  // namespace

SOCKET loopback_listener()
{
    if (!started())
        return INVALID_SOCKET;
    const SOCKET l = private_socket();
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (l == INVALID_SOCKET || bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(l, 1) != 0) {
        closesocket(l);
        return INVALID_SOCKET;
    }
    return l;
}

bool loopback_pair(SOCKET* door_end, SOCKET* caller_end)
{
    const SOCKET l = loopback_listener();
    if (l == INVALID_SOCKET)
        return false;
    sockaddr_in a;
    int len = sizeof a;
    // The bind left the port at 0, so the system picked one; connect needs that number.
    getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
    *caller_end = private_socket();
    // One thread suffices: the backlog completes this connection before accept is called.
    const bool connected = connect(*caller_end, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    *door_end = connected ? accept(l, nullptr, nullptr) : INVALID_SOCKET;
    closesocket(l);
    if (*door_end == INVALID_SOCKET) {
        closesocket(*caller_end);
        return false;
    }
    // This socket came from accept, not private_socket, so its inherit flag is cleared here.
    SetHandleInformation(reinterpret_cast<HANDLE>(*door_end), HANDLE_FLAG_INHERIT, 0);
    return true;
}

std::string handle_number(SOCKET s) { return std::to_string(static_cast<unsigned long long>(s)); }
