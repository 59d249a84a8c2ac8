#include "platform/win32/wake.h"

#include <atomic>
#include <cstdlib>

namespace win32 {
namespace {
std::atomic<int> pending{0};
int ended_by = 0;  // the quit that ended the door
}  // namespace

HANDLE wake_event()
{
    static const HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    return e;
}

void wake_up() { SetEvent(wake_event()); }

HANDLE quit_event()
{
    static const HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return e;
}

void note_quit(int code)
{
    int none = 0;
    pending.compare_exchange_strong(none, code);
    SetEvent(quit_event());
    wake_up();
}

bool quit_pending() { return pending != 0; }

int quit_code() { return ended_by; }

// Ends through exit so that the door's exit handler and the console's
// give-back run.
void check_quit()
{
    if (const int code = pending.exchange(0)) {
        ResetEvent(quit_event());
        ended_by = code;
        exit(code);
    }
}
}  // namespace win32
