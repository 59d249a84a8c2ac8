/* The reference for a caller's key and for a session waiting at a prompt:
 * a C program that opens the caller's line ($KELVANE_COM1), writes one
 * byte, then blocks in poll() and echoes whatever comes. With a time-out
 * (in milliseconds) it wakes that often even when nothing comes, as a door
 * that checks its clock while it waits.
 *   poll_echo [TIMEOUT-MS]        (default: none) */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const int timeout = argc > 1 ? atoi(argv[1]) : -1;
    const char* dev = getenv("KELVANE_COM1");
    const int fd = dev ? open(dev, O_RDWR | O_NOCTTY) : -1;
    struct termios t;
    if (fd < 0 || tcgetattr(fd, &t) != 0)
        return 1;
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    if (write(fd, "x", 1) != 1)
        return 1;
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        const int n = poll(&p, 1, timeout);
        if (n < 0 && errno != EINTR)
            return 1;
        if (n > 0) {
            char buf[256];
            const ssize_t got = read(fd, buf, sizeof buf);
            if (got <= 0 || write(fd, buf, (size_t)got) != got)
                return 0;
        }
    }
}
