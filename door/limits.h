// The session's limits: the caller's time, and the inactivity limit. Each
// ends the session with its message to the caller.
#pragma once
#include <cstdint>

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
