// Waking the main flow from platform_idle: the serial link's thread and the
// signal handlers write to one eventfd.
#pragma once

namespace host {
int wake_fd();
void wake_up();      // async-signal-safe
void wake_drain();
// A terminating signal arrived: the door is to end as if by exit. Checked
// at every idle point and delay.
void check_signal();
bool signal_pending();  // one has arrived, not yet acted on
void note_signal(int sig);  // from a signal handler
}  // namespace host
