// A connected pair of loopback TCP sockets, as a BBS has one for each
// caller: the end it hands the door and the caller's. Neither is
// inheritable yet. False when the system has no loopback.
#pragma once
#include <winsock2.h>

#include <string>

bool loopback_pair(SOCKET* door_end, SOCKET* caller_end);
// A socket listening on the loopback, not inheritable.
SOCKET loopback_listener();
// The number a BBS writes for a handle.
std::string handle_number(SOCKET s);
