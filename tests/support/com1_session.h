// COM1 for the host tests, on whatever line KELVANE_COM1 names: a fresh
// session whose caller still has time left, the port open at 115200 bit/s.
#pragma once
#include "door/session.h"
#include "platform/dos.h"
#include "serial/com.h"

inline void open_com1_session()
{
    door_session_reset();
    DosTime now;
    dos_get_time(&now);
    start_time = StartTime{int16_t(now.hour), int16_t(now.minute), int16_t(now.second)};
    com_reset();
    com_open(1);
    com_configure(115200, 8, 0, 1);
}
