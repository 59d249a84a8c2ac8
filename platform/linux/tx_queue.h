// A port's transmit queue on Linux: the driver's bytes go in (Port::tx)
// without the port's mutex, and whichever flow holds `sending` hands them
// to the link: the driver's own where the link never waits, else the
// port's thread.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/linux/port_record.h"

namespace linux_host {

// The linger timer, due in `ms` (0: not at all).
void linger_arm(Port& p, int ms);
void linger_arm_us(Port& p, int64_t us);
// What the link takes now of the queue, sent by whichever flow calls it;
// false when the caller's XOFF, a full link or another sender leaves the
// rest to the thread.
bool send_now(Port& p);
// The answers the telnet filter owes the far side, sent by the thread
// where no other flow is sending.
void send_answers(Port& p);
// One write of the queue's contiguous part, without the port's mutex: the
// driver goes on filling the queue. The caller holds `sending`. The bytes
// the link took; 0 when it was full, or gone (the answers owed go first).
size_t transmit(Port& p);
// The thread's send, when the link has room.
void send_waiting(Port& p);
// The linger timer ran out: the short run goes now, unless the driver's
// flow sent a whole batch less than a linger ago (the run is still new).
// The caller is the thread.
void linger_over(Port& p);
// After the thread's send on a link that never waits: less than a batch
// left, the driver's flow's again, with the linger behind it.
void linger_after_stuck(Port& p);
// Asks the driver to poke at `count` queued bytes; false when the queue
// holds that many already, so that the thread must not sleep. With the
// fence in Port::tx, a first byte queued meanwhile is never missed.
bool sleep_until(Port& p, size_t count);

}  // namespace linux_host
