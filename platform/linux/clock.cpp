// The time of day as a DOS clock keeps it: the local time at start, then
// real elapsed time only. The clocks going forward or back for daylight
// saving, or an NTP step, must not charge a caller an hour or cut one off.
#include <cstdint>
#include <ctime>

#include "platform/dos.h"
#include "platform/linux/day_clock.h"
#include "platform/linux/mono_clock.h"

namespace {
constexpr int64_t DAY_CS = 86400 * 100;  // hundredths of a second in a day

struct Start {
    int64_t day_cs;  // local time of day, in hundredths
    int64_t mono_cs;
};

Start take_start()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    const int64_t mono = linux_host::mono_us() / 10000;
    tm local;
    localtime_r(&ts.tv_sec, &local);
    return {(int64_t(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 100 + ts.tv_nsec / 10000000, mono};
}

const Start& start()
{
    static const Start s = take_start();
    return s;
}

// The hundredths since the start of its day, unwrapped, at `mono_us`.
int64_t day_cs_at(int64_t mono_us) { return start().day_cs + mono_us / 10000 - start().mono_cs; }
}  // namespace

void dos_get_time(DosTime* t)
{
    const int64_t cs = day_cs_at(linux_host::mono_us()) % DAY_CS;  // midnight wraps to 0
    t->hour = uint8_t(cs / 360000);
    t->minute = uint8_t(cs / 6000 % 60);
    t->second = uint8_t(cs / 100 % 60);
    t->hundredths = uint8_t(cs % 100);
}

// From this clock's own hundredths, not the system's time: the two round
// apart by up to two hundredths, and a wait that ends at the system's
// second may find this one's not yet come and wait a whole second more.
int64_t linux_host::ms_to_next_second()
{
    const int64_t now = mono_us();
    const int64_t next_cs = (day_cs_at(now) / 100 + 1) * 100;
    const int64_t at = (next_cs - start().day_cs + start().mono_cs) * 10000;  // the first microsecond it reads so
    return (at - now + 999) / 1000;
}
