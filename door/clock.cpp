// Clock arithmetic on the time of day, as DOS gives it.
#include "door/clock.h"
#include "door/session.h"
#include "platform/dos.h"

namespace {
constexpr int32_t DAY = 86400;

int32_t seconds_of(int32_t hour, int32_t minute, int32_t second) { return hour * 3600 + minute * 60 + second; }
}  // namespace

int32_t door_seconds_now()
{
    DosTime t;
    dos_get_time(&t);
    return seconds_of(t.hour, t.minute, t.second);
}

// Across midnight the day starts again at 0.
int32_t door_seconds_between(int32_t from, int32_t to) { return to >= from ? to - from : to + DAY - from; }

int door_minutes_on()
{
    const int32_t start = seconds_of(start_time.hour, start_time.minute, start_time.second);
    return int(door_seconds_between(start, door_seconds_now()) / 60);
}

int door_minutes_left() { return door.minutes_allowed - door_minutes_on(); }
