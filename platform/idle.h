// The one place a waiting loop gives up the processor.
#pragma once

// Called between passes of every polling loop. Returns when something the
// loop looks at may have changed: a local key typed since the last call, a
// received byte, a modem line, the transmitter, or the next whole second of
// the time of day; whichever comes first. A key that was already waiting at
// the last call is no news. Never spins. A signal that ends the door is
// acted on here: the program ends through exit with 128 + the signal.
void platform_idle();
// What platform_idle does but the wait, for a loop that has a key waiting
// and must not wait: a signal that ends the door is acted on, keys typed
// on the local keyboard are taken in and the screens are brought up to
// date. Returns at once.
void platform_poll();

// The ending's bound: two seconds from platform_ending, on every platform.
constexpr int ENDING_MS = 2000;
// The door has begun to end. From now on no signal ends it again, idle
// returns by the end of the ending's two seconds, and what the links still
// hold for the caller goes out within them or not at all.
void platform_ending();
// 1 once the ending's two seconds are over, else 0.
int platform_ending_over();
// The signal that is ending the door, 0 when none is.
int platform_end_signal();
