// The BIOS tick word on the host. The driver reads it for every byte it
// sends, so it is a copy of the clock, taken again after every wait and
// at the latest every few reads: a loop that waits sees it move, a byte
// that does not wait costs no clock read.
#pragma once

namespace linux_host {
// An idle pass or a delay has passed: the next read takes the clock.
void ticks_after_wait();
}  // namespace linux_host
