// The BIOS tick word on the host: the monotonic clock at the PIT's rate.
#include <ctime>

#include "platform/bios.h"
#include "platform/linux/mono_clock.h"
#include "platform/linux/ticks.h"

namespace {
constexpr int TICK_READS = 64;  // reads of one copy, at most
uint16_t tick_copy;
int tick_reads_left = 0;

// ticks = ns * 1193182 / 65536e9, split at whole seconds so that it stays
// in 64 bits: s * 1193182 = 65536 q + r, ticks = q + (r 1e9 + ns 1193182) / 65536e9.
// The coarse clock is plenty for a 55 ms tick.
uint16_t ticks_now()
{
    constexpr uint64_t PIT_HZ = 1193182, NS = 1000000000;
    const timespec ts = linux_host::mono_now(linux_host::COARSE);
    const uint64_t whole = uint64_t(ts.tv_sec) * PIT_HZ;
    return uint16_t((whole >> 16) + ((whole & 0xFFFF) * NS + uint64_t(ts.tv_nsec) * PIT_HZ) / (NS << 16));
}
}  // namespace

void linux_host::ticks_after_wait() { tick_reads_left = 0; }

uint16_t bios_ticks()
{
    if (--tick_reads_left < 0) {
        tick_copy = ticks_now();
        tick_reads_left = TICK_READS - 1;
    }
    return tick_copy;
}
