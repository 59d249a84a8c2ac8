// Keys from either side: the wait for one, with the limits watched while
// the door waits.
#pragma once

int door_getch();
int door_key_pressed();
void door_input_reset();  // no run of waiting keys (tests)
// The output waits have just checked the limits: a run of waiting keys is
// counted afresh from here, for the door's own output is not the caller's
// flood.
void door_run_watched();
