// Signals on the host: every one whose default would end the process ends
// the door through its exit, within the ending's bound.
#pragma once
#include <cstdint>

namespace linux_host {
// Installs the handlers. A signal the door was started with ignored (nohup,
// trap '' HUP) stays ignored.
void signals_setup();
// The rest of the handlers, at the first idle point: the signals nobody
// sends a starting door, and the real-time ones, held until then.
void signals_finish();
// A signal that ends the door has arrived: exit with 128 + it, unless the
// door is ending already. Called at every idle point, delay and console read.
void check_signal();
// A signal that ends the door has arrived and is not yet acted on.
bool signal_pending();
// The caller is on the door's own terminal: its hang-up is carrier loss.
void signals_hup_is_carrier();
// The sysop's terminal hung up: as SIGHUP, and nothing when that is ignored.
void terminal_hung_up();
// Milliseconds left of the ending's bound; -1 when the door is not ending.
int64_t ending_left_ms();
}  // namespace linux_host
