// The end of start-up: the door's first idle point, after the caller's
// first bytes have gone (a delay or a full batch sends them) and before
// the rest of the first page does. What the first byte does not need
// waits for it.
#pragma once

namespace linux_host {

// At every idle point; only the first does anything.
void start_up_over();
// The first idle point has come.
bool start_up_done();

}  // namespace linux_host
