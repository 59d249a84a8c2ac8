// The seam's session services on Windows: the ending's bound, what ended
// the door. No watch socket: a Windows sysop watches the door's own
// console.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

#include "platform/common/cp437.h"
#include "platform/idle.h"
#include "platform/log.h"
#include "platform/options.h"
#include "platform/watch.h"
#include "platform/win32/wake.h"

namespace {
constexpr auto ENDING = std::chrono::milliseconds(ENDING_MS);
bool ending = false;
std::chrono::steady_clock::time_point ending_since;
int node_number = 0;
HANDLE log_file = INVALID_HANDLE_VALUE;
bool log_tried = false;

// Appends only, so that nodes sharing the file never split a line.
bool log_open(const char* path)
{
    if (!log_tried) {
        log_tried = true;
        log_file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (log_file == INVALID_HANDLE_VALUE)
            fprintf(stderr, "kelvane: cannot write the log KELVANE_LOG=%s: error %lu\n", path, GetLastError());
    }
    return log_file != INVALID_HANDLE_VALUE;
}
}  // namespace

// On Windows the caller comes by a handle that the drop file or the sysop
// names: standard error stays the sysop's.
void platform_usage_error(const char* text) { fputs(text, stderr); }

// The file only: a Windows door has no system log to fall back on here.
void platform_log(const char* text)
{
    const char* path = getenv("KELVANE_LOG");
    if (!path || !*path || !log_open(path))
        return;
    SYSTEMTIME t;
    GetSystemTime(&t);
    char stamp[64];
    snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02uZ ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond);
    const std::string line = stamp + (node_number > 0 ? "node " + std::to_string(node_number) : std::string("node -")) +
                             ": " + cp437_text_utf8(text, strlen(text)) + "\r\n";
    DWORD written;
    WriteFile(log_file, line.data(), DWORD(line.size()), &written, nullptr);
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

// No run directory: a node to pick is the drop file's.
int platform_session(int node, int, int, const char*)
{
    node_number = node;
    return node;
}

int platform_watch(const char*)
{
    fprintf(stderr, "kelvane: --watch is not available on Windows: the door's console is the sysop's screen\n");
    return 1;
}
