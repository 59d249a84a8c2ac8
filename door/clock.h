// The session's clock: the time of day in seconds, and the minutes the
// caller has had and has left.
#pragma once
#include <cstdint>

// The time of day in seconds, and the seconds from one such time to a
// later one, across midnight.
int32_t door_seconds_now();
int32_t door_seconds_between(int32_t from, int32_t to);
int door_minutes_on();    // since start_time
int door_minutes_left();  // of door.minutes_allowed
