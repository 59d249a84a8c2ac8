// termios2 has no glibc wrapper, and its header cannot meet <termios.h>:
// this file alone speaks to the kernel's line settings.
#include "platform/linux/tty_line.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace linux_host {

struct TtySaved {
    termios2 t;
};

namespace {
// A rate of the old table keeps its code, so that every reader of the
// settings (stty, cfgetospeed) still knows it; any other is BOTHER.
tcflag_t speed_code(unsigned long bps)
{
    static const struct {
        unsigned long bps;
        tcflag_t code;
    } table[] = {{50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},
                 {200, B200},     {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},
                 {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
                 {57600, B57600}, {115200, B115200}};
    for (const auto& e : table)
        if (e.bps == bps)
            return e.code;
    return BOTHER;
}
}  // namespace

void TtySavedFree::operator()(TtySaved* s) const { delete s; }

TtySavedPtr tty_take_over(int fd)
{
    TtySavedPtr saved(new TtySaved);
    if (ioctl(fd, TCGETS2, &saved->t) != 0)
        return nullptr;
    termios2 t = saved->t;
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CRTSCTS | HUPCL);  // closing must not drop DTR
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ioctl(fd, TCSETS2, &t);
    return saved;
}

void tty_set_line(int fd, const LineFormat& f)
{
    termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0)
        return;
    if (f.bps) {
        t.c_cflag &= ~tcflag_t(CBAUD | (CBAUD << IBSHIFT));
        t.c_cflag |= speed_code(f.bps);  // the input speed follows the output speed
        t.c_ispeed = t.c_ospeed = speed_t(f.bps);
    }
    static const tcflag_t sizes[4] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    t.c_cflag |= sizes[(f.data_bits - 5) & 3];
    if (f.two_stop)
        t.c_cflag |= CSTOPB;
    // Stick parity: mark is "odd" with CMSPAR, space "even".
    if (f.parity != 'N')
        t.c_cflag |= PARENB | (f.parity == 'O' || f.parity == 'M' ? PARODD : 0) |
                     (f.parity == 'M' || f.parity == 'S' ? CMSPAR : 0);
    ioctl(fd, TCSETS2, &t);
}

void tty_give_back(int fd, const TtySaved& saved)
{
    termios2 t = saved.t;
    t.c_cflag &= ~tcflag_t(HUPCL);
    ioctl(fd, TCSETS2, &t);  // not TCSETSW2: a caller who takes nothing would hold it
}

void tty_restore(int fd, const TtySaved& saved) { ioctl(fd, TCSETS2, &saved.t); }

}  // namespace linux_host
