/*
 * Opens a pseudo-terminal, keeps the master and the slave's path, and moves bytes over the master
 * against a deadline. hang_up leaves -1 in master, so a second hang_up or the destructor closes
 * nothing and a later read returns empty.
 */
#include "tests/support/pty.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        abort();
    char name[64];  // ptsname_r: pairs may be made on many threads at once (the soak)
    if (ptsname_r(master, name, sizeof name) != 0)
        abort();
    slave = name;
    // Both ends share these settings, so the slave starts without echo or newline translation.
    termios t;
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
}

PtyPair::~PtyPair() { hang_up(); }

void PtyPair::hang_up()
{
    if (master >= 0)
        close(master);
    master = -1;
}

std::string PtyPair::read_for(double seconds, const std::string& until) { return read_fd_for(master, seconds, until); }

std::string read_fd_for(int fd, double seconds, const std::string& until)
{
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // Under one millisecond rounds down to 0 and ends the wait, so poll never gets a negative
        // timeout, which would block forever.
        if (left.count() <= 0)
            break;
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0)
            break;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        // On Linux a master's read fails with EIO once the slave is closed, so an error counts as
        // the end too.
        if (n <= 0)
            break;
        got.append(buf, size_t(n));
        if (!until.empty() && got.find(until) != std::string::npos)
            break;
    }
    return got;
}

void PtyPair::write_all(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            abort();
        done += size_t(n);
    }
}
