// COM1 on a pseudo-terminal, for the host tests: a fresh session whose
// caller still has time left, the port open at 115200 bit/s.
#pragma once
#include <cstdlib>
#include <string>

#include "door/session.h"
#include "platform/dos.h"
#include "serial/com.h"
#include "tests/support/pty.h"

// COM1 on the line `link` names (as KELVANE_COM1 would).
inline void open_com1_on(const std::string& link)
{
    setenv("KELVANE_COM1", link.c_str(), 1);
    door_session_reset();
    DosTime now;
    dos_get_time(&now);
    start_time = StartTime{int16_t(now.hour), int16_t(now.minute), int16_t(now.second)};
    com_reset();
    com_open(1);
    com_configure(115200, 8, 0, 1);
}

inline void open_com1(const PtyPair& pty) { open_com1_on(pty.slave); }
