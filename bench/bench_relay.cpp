// The reference for the door's display: a plain relay that sends a file to
// the caller's line and mirrors the same stream into an emulator, in the
// ordinary way (blocking writes of what one read gave). It waits for the
// caller's first byte, relays, then sends the door's prompt text so that
// the measuring side sees the same end, and ends at the next byte.
//   bench_relay FILE [--ixon] [--utf8]     (bench_floor: the same)
// The line is $KELVANE_COM1, in the door's own forms: a device, fd:N or
// telnet:N (one descriptor), stdio (read 0, write 1) or tcp:HOST:PORT (a
// connection made to a BBS that listens). With --ixon the kernel's own
// XON/XOFF holds a terminal line back; with --utf8 the CP437 bytes go out
// as UTF-8. bench_relay mirrors into libvterm, bench_floor into Kelvane's
// own emulator (bench/mirror.h).
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "bench/mirror.h"
#include "platform/common/cp437.h"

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

// The descriptors to read the caller from and write to; false when the
// line cannot be had.
bool open_line(const std::string& com, bool ixon, int* in, int* out)
{
    if (com == "stdio") {
        *in = 0;
        *out = 1;
        return true;
    }
    if (com.starts_with("fd:") || com.starts_with("telnet:")) {
        *in = *out = atoi(com.c_str() + com.find(':') + 1);
        return true;
    }
    if (com.starts_with("tcp:")) {
        const size_t colon = com.rfind(':');
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(atoi(com.c_str() + colon + 1)));
        const std::string host = com.substr(4, colon - 4);
        if (inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &a.sin_addr) != 1)
            return false;
        *in = *out = socket(AF_INET, SOCK_STREAM, 0);
        return *in >= 0 && connect(*in, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    *in = *out = open(com.c_str(), O_RDWR | O_NOCTTY);
    if (*in < 0)
        return false;
    termios t;
    tcgetattr(*in, &t);
    cfmakeraw(&t);
    if (ixon)
        t.c_iflag |= IXON;
    tcsetattr(*in, TCSANOW, &t);
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    const char* com = getenv("KELVANE_COM1");
    bool ixon = false, utf8 = false;
    for (int i = 2; i < argc; i++) {
        ixon = ixon || strcmp(argv[i], "--ixon") == 0;
        utf8 = utf8 || strcmp(argv[i], "--utf8") == 0;
    }
    if (argc < 2 || !com) {
        fprintf(stderr, "usage: KELVANE_COM1=LINE bench_relay FILE [--ixon] [--utf8]\n");
        return 2;
    }
    int in = -1, out = -1;
    const int file = open(argv[1], O_RDONLY);
    if (!open_line(com, ixon, &in, &out) || file < 0) {
        perror("bench_relay");
        return 1;
    }

    mirror_start();
    // Each byte's UTF-8, looked up rather than encoded byte by byte.
    char utf8_of[256][4];
    unsigned char utf8_len[256];
    for (int c = 0; c < 256; c++)
        utf8_len[c] = static_cast<unsigned char>(cp437_to_utf8(static_cast<unsigned char>(c), utf8_of[c]));

    char c;
    if (read(in, &c, 1) != 1)
        return 1;
    static char buf[8192], wide[8192 * 3 + 4];  // room for a whole 4-byte copy at the last byte
    ssize_t n;
    while ((n = read(file, buf, sizeof buf)) > 0) {
        mirror_write(buf, size_t(n));
        if (utf8) {
            size_t w = 0;
            for (ssize_t i = 0; i < n; i++) {
                const auto b = static_cast<unsigned char>(buf[i]);
                memcpy(wide + w, utf8_of[b], 4);
                w += utf8_len[b];
            }
            if (!write_all(out, wide, w))
                return 1;
        } else if (!write_all(out, buf, size_t(n))) {
            return 1;
        }
    }
    static const char end[] = "Press any key to Continue...";
    write_all(out, end, sizeof end - 1);
    return read(in, &c, 1) == 1 ? 0 : 1;
}
