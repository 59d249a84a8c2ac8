// The time of day as a DOS clock keeps it: the local time at start, then
// real elapsed time only. The clocks going forward or back for daylight
// saving, or an NTP step, must not charge a caller an hour or cut one off.
#include <cstdint>
#include <ctime>

#include "platform/dos.h"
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
    const int64_t mono = host::mono_us() / 10000;
    tm local;
    localtime_r(&ts.tv_sec, &local);
    return {(int64_t(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 100 + ts.tv_nsec / 10000000, mono};
}
}  // namespace

void dos_get_time(DosTime* t)
{
    static const Start start = take_start();
    const int64_t cs = (start.day_cs + host::mono_us() / 10000 - start.mono_cs) % DAY_CS;  // midnight wraps to 0
    t->hour = uint8_t(cs / 360000);
    t->minute = uint8_t(cs / 6000 % 60);
    t->second = uint8_t(cs / 100 % 60);
    t->hundredths = uint8_t(cs % 100);
}
