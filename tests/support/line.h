// A pseudo-terminal's line settings as the kernel keeps them, read and set
// through termios2 so that any speed is seen exactly. The master's fd
// reaches the settings of the slave, which the door opens.
#pragma once

struct LineState {
    unsigned long speed;  // output speed in bit/s
    int data_bits;
    char parity;  // 'N', 'E' or 'O'
    bool two_stop;
    bool hupcl;  // the last close hangs up
};

LineState line_state(int fd);
void set_line(int fd, unsigned long speed, bool hupcl);
