// The door's console through the Win32 console API: who holds it. The
// door paints on a screen buffer of its own, made active at the take-over:
// the sysop's own buffer, its colours, cursor and contents stay as they
// were, and making it active again gives the console back, at the end, for
// a program's turn, and after a crash.
#include "platform/win32/console.h"

#include <atomic>

#include "platform/win32/console_state.h"
#include "platform/win32/wake.h"

namespace win32 {

Con con_state = Con::NotYet;
HANDLE con_in = nullptr;
HANDLE con_screen = nullptr;

namespace {

// Raw keys: Ctrl-C is a key, no echo, no line editing, and no quick-edit
// selection that would stop the door's output while the sysop's mouse
// holds it.
constexpr DWORD RAW_INPUT = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;

HANDLE out = nullptr;  // the sysop's own standard output
DWORD saved_in_mode = 0;
std::atomic<bool> handed_over{false};

void give_back_screen()
{
    SetConsoleActiveScreenBuffer(out);
    SetConsoleMode(con_in, saved_in_mode);
}

// A crash must not leave the sysop's console raw and on the door's screen.
LONG WINAPI on_crash(EXCEPTION_POINTERS*)
{
    if (con_state == Con::Active)
        give_back_screen();
    return EXCEPTION_CONTINUE_SEARCH;
}

// Runs on a thread of its own. A closing console ends the process once
// this returns, so it waits: the door's exit, which ends this thread too.
BOOL WINAPI on_control(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (!handed_over)  // a program's own keys while it has the console
            note_quit(128 + 2);  // as SIGINT
        return TRUE;
    case CTRL_CLOSE_EVENT:
        note_quit(128 + 1);  // as SIGHUP
        break;
    default:  // logoff, shutdown
        note_quit(128 + 15);  // as SIGTERM
        break;
    }
    Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void con_take_over()
{
    real_hosts::local_setup();  // the give-back is registered before the console is taken
    con_state = Con::None;
    con_in = GetStdHandle(STD_INPUT_HANDLE);
    out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD out_mode;
    if (!GetConsoleMode(con_in, &saved_in_mode) || !GetConsoleMode(out, &out_mode))
        return;  // no console, or not both ends of it: no screen to paint
    con_screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (con_screen == INVALID_HANDLE_VALUE) {
        con_screen = nullptr;
        return;
    }
    con_fit();
    if (!SetConsoleActiveScreenBuffer(con_screen)) {
        CloseHandle(con_screen);
        con_screen = nullptr;
        return;
    }
    SetConsoleMode(con_in, RAW_INPUT);
    con_state = Con::Active;
    con_paint_forget();
}

bool con_suspend()
{
    if (con_state != Con::Active)
        return false;
    con_paint();  // the screen as the door left it for the program
    handed_over = true;
    give_back_screen();
    con_text_release();
    return true;
}

void con_resume()
{
    handed_over = false;
    if (con_state != Con::Active)
        return;
    SetConsoleMode(con_in, RAW_INPUT);
    SetConsoleActiveScreenBuffer(con_screen);
    con_fit();  // the program may have resized the window
    con_paint_forget();  // all of it at the next paint
}

}  // namespace win32

void win32::con_give_back()
{
    using namespace win32;
    if (con_state == Con::Active) {
        give_back_screen();
        CloseHandle(con_screen);
        con_screen = nullptr;
    }
    if (con_state != Con::None)
        con_state = Con::Released;
    con_text_release();
}

void win32::con_handlers()
{
    SetConsoleCtrlHandler(win32::on_control, TRUE);
    SetUnhandledExceptionFilter(win32::on_crash);
    win32::wake_event();
}

bool win32::con_present()
{
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
}

// The console's operations for the shared BIOS.
namespace {
constexpr real_hosts::LocalOps console_ops = {
    .give_back = win32::con_give_back,
    .handlers = win32::con_handlers,
    .touched = win32::con_touched,
    .keys_in = win32::con_keys_in,
    .present = win32::con_present,
};
const real_hosts::LocalHost console_host(console_ops);
}  // namespace
