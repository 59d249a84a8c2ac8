/*
 * Fetches a terminal's whole termios2 and either decodes it into a LineState or changes only speed
 * and hang-up and stores it back; a failed ioctl aborts.
 */
#include "tests/support/line.h"

#include <asm/termbits.h>
#include <cstdlib>
#include <sys/ioctl.h>

LineState line_state(int fd)
{
    termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0)
        abort();
    const tcflag_t size = t.c_cflag & CSIZE;
    return LineState{t.c_ospeed, size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8,
                     !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E', bool(t.c_cflag & CSTOPB),
                     bool(t.c_cflag & HUPCL)};
}

void set_line(int fd, unsigned long speed, bool hupcl)
{
    termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0)
        abort();
    // Both rate fields are cleared first, since BOTHER lies within CBAUD's bits and leftovers
    // would combine with it.
    t.c_cflag &= ~tcflag_t(CBAUD | (CBAUD << IBSHIFT) | HUPCL);
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT) | (hupcl ? HUPCL : 0);
    t.c_ispeed = t.c_ospeed = speed_t(speed);
    if (ioctl(fd, TCSETS2, &t) != 0)
        abort();
}
