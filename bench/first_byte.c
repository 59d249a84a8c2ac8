/* The reference for start-up: a C program that opens the caller's line
 * ($KELVANE_COM1) and writes one byte, then waits to be ended. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

int main(void)
{
    const char* dev = getenv("KELVANE_COM1");
    const int fd = dev ? open(dev, O_RDWR | O_NOCTTY) : -1;
    if (fd < 0 || write(fd, "x", 1) != 1)
        return 1;
    pause();
    return 0;
}
