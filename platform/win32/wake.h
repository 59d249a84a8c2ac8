// Waking the main flow from platform_idle, and the console's requests to
// end: the link threads and the control handler set one event.
#pragma once
#include <windows.h>

namespace win32 {
HANDLE wake_event();  // auto-reset
void wake_up();
// Ctrl-C, Ctrl-Break, the console closing, logoff or shutdown: the door is
// to end as if by exit, with the code a Linux door gets for the matching
// signal. Checked at every idle point and delay.
void note_quit(int code);
bool quit_pending();
HANDLE quit_event();  // manual-reset: set once a quit is pending
void check_quit();
// The code of the quit that ended the door; 0 while none has.
int quit_code();
}  // namespace win32
