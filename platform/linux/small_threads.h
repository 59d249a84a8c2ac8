// What every thread the door makes is given: a small stack, and no malloc
// arena of its own.
#pragma once

namespace linux_host {

// Before the first thread is made; once is enough, later calls do nothing.
void small_threads();

}  // namespace linux_host
