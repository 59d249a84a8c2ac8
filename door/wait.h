// The waits in the output to the caller, and the bound on the ending.
#pragma once
#include <cstdint>

// One pass of a wait in the output to the caller (the driver's CTS, XOFF
// and transmitter waits): the sysop's F9 and the caller's time limit still
// end the door, and other local keys are set aside for the door's next read.
// 0 when the byte is to be given up: the door is ending and its time is over.
int16_t door_output_wait();
// One pass of the wait for the caller's XON, as door_output_wait; `hold`
// tells one XOFF from the next. A caller who holds XOFF without another
// byte as long as the inactivity limit allows is inactive, and the session
// ends as on that limit.
int16_t door_output_held(uint16_t hold);
// The wait is over: the keys set aside go back to the keyboard, in order.
void door_output_resume();
// The door has begun to end: from now on the output waits are bounded.
void door_begin_ending();
// Output of the ending gives up once it has lasted this many ticks since
// the ending began; -1: the ending's own bound again.
void door_ending_waits_at_most(int16_t ticks);
void door_wait_reset();  // no keys aside, no XOFF, not ending (tests)
