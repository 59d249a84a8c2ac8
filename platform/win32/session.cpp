// The seam's session services on Windows: keys given back to the keyboard,
// the ending's bound, what ended the door, a comm handle from the drop
// file. No watch socket: a Windows sysop watches the door's own console.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/bios.h"
#include "platform/idle.h"
#include "platform/ports.h"
#include "platform/watch.h"
#include "platform/win32/console.h"
#include "platform/win32/wake.h"

namespace {
constexpr auto ENDING = std::chrono::milliseconds(2000);
bool ending = false;
std::chrono::steady_clock::time_point ending_since;

std::string com_var(int com) { return "KELVANE_COM" + std::to_string(com); }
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

// The drop file's socket handle, unless the sysop named COMn's line. Only
// sockets are taken (a serial handle is opened by its COM name), and the
// bytes go as they are: this host has no telnet handling yet.
void port_link_handle(int com, int kind, int32_t handle)
{
    if (com < 1 || com > 4 || kind != 2 || port_link_named(com))
        return;
    _putenv_s(com_var(com).c_str(), ("socket:" + std::to_string(handle)).c_str());
}

int port_link_named(int com)
{
    const char* v = com >= 1 && com <= 4 ? getenv(com_var(com).c_str()) : nullptr;
    return v && *v ? 1 : 0;
}
