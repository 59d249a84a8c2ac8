// The reference for the door's display: a plain relay that sends a file to
// the caller's line and mirrors the same stream into libvterm, in the
// ordinary way (blocking writes of what one read gave). It waits for the
// caller's first byte, relays, then sends the door's prompt text so that
// the measuring side sees the same end, and ends at the next byte.
//   bench_relay FILE [--ixon]     the line is $KELVANE_COM1
// With --ixon the kernel's own XON/XOFF holds the line back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

extern "C" {
#include <vterm.h>
}

namespace {
bool write_all(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    const char* dev = getenv("KELVANE_COM1");
    if (argc < 2 || !dev) {
        fprintf(stderr, "usage: KELVANE_COM1=DEVICE bench_relay FILE [--ixon]\n");
        return 2;
    }
    const int line = open(dev, O_RDWR | O_NOCTTY);
    const int file = open(argv[1], O_RDONLY);
    if (line < 0 || file < 0) {
        perror("bench_relay");
        return 1;
    }
    termios t;
    tcgetattr(line, &t);
    cfmakeraw(&t);
    if (argc > 2 && strcmp(argv[2], "--ixon") == 0)
        t.c_iflag |= IXON;
    tcsetattr(line, TCSANOW, &t);

    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0);
    vterm_screen_reset(vterm_obtain_screen(vt), 1);

    char c;
    if (read(line, &c, 1) != 1)
        return 1;
    static char buf[8192];
    ssize_t n;
    while ((n = read(file, buf, sizeof buf)) > 0) {
        vterm_input_write(vt, buf, size_t(n));
        if (!write_all(line, buf, size_t(n)))
            return 1;
    }
    static const char end[] = "Press any key to Continue...";
    write_all(line, end, sizeof end - 1);
    if (read(line, &c, 1) != 1)
        return 1;
    vterm_free(vt);
    return 0;
}
