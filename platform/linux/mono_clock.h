// The monotonic clock, the one every timer, bound and pace on Linux reads:
// it never jumps with the time of day. The coarse reading is the kernel's
// last tick (a few milliseconds old), at a fraction of the cost, for the
// clocks read at every screen write or tick-word read.
#pragma once
#include <cstdint>
#include <time.h>

namespace linux_host {

inline timespec mono_now(bool coarse = false)
{
    timespec ts;
    clock_gettime(coarse ? CLOCK_MONOTONIC_COARSE : CLOCK_MONOTONIC, &ts);
    return ts;
}

inline int64_t mono_us(bool coarse = false)
{
    const timespec ts = mono_now(coarse);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

inline int64_t mono_ms(bool coarse = false)
{
    const timespec ts = mono_now(coarse);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The kernel's last tick: see above.
constexpr bool COARSE = true;

}  // namespace linux_host
