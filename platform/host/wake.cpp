#include "platform/host/wake.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <sys/eventfd.h>
#include <unistd.h>

namespace host {
namespace {
int fd = -1;
volatile sig_atomic_t pending = 0;
}  // namespace

int wake_fd()
{
    if (fd < 0)
        fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

void wake_up()
{
    const uint64_t one = 1;
    if (fd >= 0 && write(fd, &one, sizeof one) < 0) {
        // already signalled past the counter's limit: still awake
    }
}

void wake_drain()
{
    uint64_t n;
    if (fd >= 0 && read(fd, &n, sizeof n) < 0) {
        // nothing was pending
    }
}

void note_signal(int sig)
{
    pending = sig;
    wake_up();
}

// Ends through exit so that the door's exit handler and the terminal's
// give-back run, with the shell's convention for a death by signal.
void check_signal()
{
    if (pending) {
        const int sig = pending;
        pending = 0;
        exit(128 + sig);
    }
}

bool signal_pending() { return pending != 0; }
}  // namespace host
