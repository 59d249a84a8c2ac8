// The one place a waiting loop gives up the processor.
#pragma once

// Called between passes of every polling loop. Returns when something the
// loop looks at may have changed: a local key, a received byte, a modem
// line, the transmitter, or the next whole second of the time of day;
// whichever comes first. Never spins.
void platform_idle();
