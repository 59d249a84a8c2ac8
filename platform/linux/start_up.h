// The end of start-up: the door's first idle point, once the caller's
// first bytes are on their way. What the first byte does not need waits
// for it.
#pragma once

namespace linux_host {

// At every idle point; only the first does anything.
void start_up_over();
// The first idle point has come.
bool start_up_done();

}  // namespace linux_host
