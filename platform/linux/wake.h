// Waking the main flow from platform_idle: the serial link's thread and the
// signal handlers write to one eventfd.
#pragma once

namespace linux_host {
int wake_fd();
void wake_up();      // async-signal-safe
void wake_drain();
}  // namespace linux_host
