// Keys from either side, and the time limits watched while waiting.
#pragma once
#include <cstdint>

int door_getch();
void door_input_reset();  // no run of waiting keys (tests)
int door_key_pressed();
int door_minutes_on();
int door_minutes_left();
// The time of day in seconds, and the seconds from one such time to a
// later one, across midnight.
int32_t door_seconds_now();
int32_t door_seconds_between(int32_t from, int32_t to);
// The caller's time used up ends the session, with its message.
void door_check_time_left();

// A screen file to both sides, paging every 22 lines.
int16_t door_display_file(const char* path);
