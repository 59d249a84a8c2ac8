#include "platform/linux/wake.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace linux_host {
namespace {
int fd = -1;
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
}  // namespace linux_host
