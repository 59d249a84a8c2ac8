// A serial device's line settings through termios2: any speed goes on the
// line exactly (BOTHER), where the old termios knew only its table.
#pragma once
#include <memory>

namespace linux_host {

struct LineFormat {
    unsigned long bps;  // 0: the device keeps its speed
    int data_bits;      // 5-8
    bool two_stop;
    char parity;        // 'N', 'E', 'O', 'M' (mark) or 'S' (space)
};

// The settings a device had when the door took it over.
struct TtySaved;
struct TtySavedFree {
    void operator()(TtySaved* s) const;
};
using TtySavedPtr = std::unique_ptr<TtySaved, TtySavedFree>;

// Raw, every byte to the driver (XON and XOFF too), no kernel flow
// control, no hang-up on close. Null when the device is not a terminal.
TtySavedPtr tty_take_over(int fd);
void tty_set_line(int fd, const LineFormat& f);
// Back as found, at once (the binding has waited for the output as long as
// it may), except that the last close must not drop DTR.
void tty_give_back(int fd, const TtySaved& saved);
// Exactly as found, at once: a line the door was handed and hands back.
void tty_restore(int fd, const TtySaved& saved);

}  // namespace linux_host
