// The time of day as a DOS clock keeps it: the local time at start, then
// real elapsed time only, so that the clocks changing for daylight saving
// (or a time server's step) neither charge a caller an hour nor cut one
// off. The tick word counts from the same monotonic clock.
#include <windows.h>

#include <cstdint>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/win32/clock.h"

namespace {
constexpr int64_t DAY_MS = 86400 * 1000;

// The performance counter never jumps; as 128-bit arithmetic it does not
// overflow in a door's lifetime.
unsigned __int128 counter(int64_t* per_second)
{
    static const int64_t freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return int64_t(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    *per_second = freq;
    return static_cast<unsigned __int128>(c.QuadPart);
}

int64_t monotonic_ms()
{
    int64_t freq;
    const unsigned __int128 c = counter(&freq);
    return int64_t(c * 1000 / static_cast<unsigned __int128>(freq));
}

struct Start {
    int64_t day_ms;  // local time of day
    int64_t mono_ms;
};

Start take_start()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return {((int64_t(t.wHour) * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds, monotonic_ms()};
}

int64_t day_ms()
{
    static const Start start = take_start();
    return (start.day_ms + monotonic_ms() - start.mono_ms) % DAY_MS;  // midnight wraps to 0
}
}  // namespace

void dos_get_time(DosTime* t)
{
    const int64_t ms = day_ms();
    t->hour = uint8_t(ms / 3600000);
    t->minute = uint8_t(ms / 60000 % 60);
    t->second = uint8_t(ms / 1000 % 60);
    t->hundredths = uint8_t(ms / 10 % 100);
}

uint16_t bios_ticks()
{
    int64_t freq;
    const unsigned __int128 c = counter(&freq);
    return uint16_t(c * 1193182u / 65536u / static_cast<unsigned __int128>(freq));
}

int win32::ms_to_next_second() { return int(1000 - day_ms() % 1000); }
