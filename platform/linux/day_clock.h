// The DOS time of day's own second, for the waits that end at it.
#pragma once
#include <cstdint>

namespace linux_host {

// Milliseconds until the time of day reads its next second, rounded up:
// a wait of this long never ends before it.
int64_t ms_to_next_second();

}  // namespace linux_host
