// What the files of the door's terminal share (terminal*.cpp); the rest of
// the host sees terminal.h.
//   terminal.cpp         who holds it: the take-over, the give-back, a
//                        program's turn, the give-back after a crash
//   terminal_sysop.cpp   whose it is: the sysop's, the caller's, or none
//   terminal_paint.cpp   the renderer: the text buffer through ncursesw
//   terminal_keys.cpp    keys as BIOS codes
//   terminal_text.cpp    console text out, the console's line in
#pragma once
#include <cstdio>

namespace linux_host {

// Not taken over yet (start-up text is plain terminal text), the door's
// screen, given back at the end, or no terminal to show it on.
enum class Term { NotYet, Active, Released, None };
extern volatile Term term_state;  // read by the crash give-back too

// The sysop's terminal: the door's own, or the one KELVANE_CONSOLE names.
struct SysopTty {
    int in, out;
    FILE* in_file;
    FILE* out_file;
    bool named;
};
extern SysopTty sysop_tty;

// terminal.cpp: takes the terminal over, if it is the sysop's and can show
// the screen; and ends the screen that ncurses holds (nothing if none).
void term_take_over();
void term_end_screen();
// The terminal's operations for the shared BIOS (real_hosts::LocalOps):
// terminal.cpp the give-back and the handlers, terminal_paint.cpp a
// change that shows, terminal_sysop.cpp whether the screen can be shown.
void term_give_back();
void term_handlers();
void term_touched();
bool term_present();

// terminal_sysop.cpp: whether the sysop's terminal can show the screen,
// found out once and told once on standard error when it cannot.
bool term_console_check();

// terminal_paint.cpp: a screen just taken over (its colours); a terminal
// whose size changed; one that a program had (its cursor and cells as the
// program left them). Each paints every cell at the next paint.
void term_paint_start();
void term_paint_resized();
void term_paint_again();

// terminal_keys.cpp: a screen just taken over decodes keys and never
// waits for one; what was typed is taken in while the keyboard has room.
void term_keys_start();
void term_keys_pump();

// terminal_text.cpp: console text kept back while the screen was taken over,
// out now.
void term_text_release();

}  // namespace linux_host
