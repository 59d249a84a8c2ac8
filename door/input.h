// Keys from either side, and the time limits watched while waiting.
#pragma once
#include <cstdint>

int door_getch();
void door_input_reset();  // no run of waiting keys (tests)
// The output waits have just checked the limits: a run of waiting keys is
// counted afresh from here, for the door's own output is not the caller's
// flood.
void door_run_watched();
int door_key_pressed();
int door_minutes_on();
int door_minutes_left();
// The time of day in seconds, and the seconds from one such time to a
// later one, across midnight.
int32_t door_seconds_now();
int32_t door_seconds_between(int32_t from, int32_t to);
// The caller's time used up ends the session, with its message.
void door_check_time_left();

// The inactivity limit: a third period of more than 60 s without a key
// ends the session with its message; the end of each period redraws the
// status bar. Started afresh at each key.
struct Inactivity {
    int32_t reference;  // when the current period began, in seconds of the day
    int periods;        // periods passed
};
void door_inactivity_start(Inactivity* watch);
void door_inactivity_check(Inactivity* watch);
