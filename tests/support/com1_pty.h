// COM1 on a pseudo-terminal, for the host tests: a fresh session whose
// caller still has time left, the port open at 115200 bit/s.
#pragma once
#include <cstdlib>
#include <string>

#include "tests/support/com1_session.h"
#include "tests/support/pty.h"

// COM1 on the line `link` names (as KELVANE_COM1 would).
inline void open_com1_on(const std::string& link)
{
    setenv("KELVANE_COM1", link.c_str(), 1);
    open_com1_session();
}

inline void open_com1(const PtyPair& pty) { open_com1_on(pty.slave); }
