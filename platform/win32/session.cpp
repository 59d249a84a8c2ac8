// The seam's session services on Windows: keys given back to the keyboard,
// the ending's bound, what ended the door. No watch socket: a Windows
// sysop watches the door's own console.
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "platform/bios.h"
#include "platform/idle.h"
#include "platform/watch.h"
#include "platform/win32/console.h"
#include "platform/win32/wake.h"

namespace {
constexpr auto ENDING = std::chrono::milliseconds(2000);
bool ending = false;
std::chrono::steady_clock::time_point ending_since;
}  // namespace

int bios_key_store(uint16_t key) { return win32::con_key_store(key) ? 0 : 1; }

int bios_console_present()
{
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) ? 1 : 0;
}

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
