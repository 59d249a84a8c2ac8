// The seam's session services on Windows: the ending's bound, what ended
// the door. No watch socket: a Windows sysop watches the door's own
// console.
#include <chrono>
#include <cstdio>

#include "platform/idle.h"
#include "platform/watch.h"
#include "platform/win32/wake.h"

namespace {
constexpr auto ENDING = std::chrono::milliseconds(2000);
bool ending = false;
std::chrono::steady_clock::time_point ending_since;
}  // namespace

void platform_ending()
{
    if (!ending) {
        ending = true;
        ending_since = std::chrono::steady_clock::now();
    }
}

int platform_ending_over() { return ending && std::chrono::steady_clock::now() - ending_since >= ENDING ? 1 : 0; }

int platform_end_signal()
{
    const int code = win32::quit_code();
    return code > 128 ? code - 128 : 0;
}

void platform_session(int, int, const char*) {}

int platform_watch(const char*)
{
    fprintf(stderr, "kelvane: --watch is not available on Windows: the door's console is the sysop's screen\n");
    return 1;
}
