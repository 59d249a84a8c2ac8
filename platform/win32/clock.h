// The door's clocks on Windows: one monotonic count behind the time of
// day and the tick word.
#pragma once
#include <cstdint>

namespace win32 {
// Milliseconds until the time of day reaches its next whole second.
int ms_to_next_second();
}  // namespace win32
