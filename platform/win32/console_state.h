// What the files of the door's console share (console*.cpp); the rest of
// the Windows host sees console.h.
//   console.cpp         who holds it: the take-over, the give-back, a
//                       program's turn, the control handler and a crash
//   console_paint.cpp   the renderer: the text buffer on a screen buffer
//   console_keys.cpp    keys as BIOS codes
//   console_text.cpp    console text out, the console's line in
#pragma once
#include <windows.h>

namespace win32 {

// Not taken over yet (start-up text is plain console text), the door's
// screen, given back at the end, or no console to show it on.
enum class Con { NotYet, Active, Released, None };
extern Con con_state;
extern HANDLE con_in;      // the sysop's own standard input
extern HANDLE con_screen;  // the door's screen buffer

// console.cpp: takes the console over, if there is one to paint.
void con_take_over();
// The console's operations for the shared BIOS (real_hosts::LocalOps):
// console.cpp the give-back, the handlers and whether there is a console,
// console_paint.cpp a change that shows, console_keys.cpp the keys typed.
void con_give_back();
void con_handlers();
void con_touched();
void con_keys_in();
bool con_present();

// console_paint.cpp: the screen buffer at 80 x 25 where the console
// allows it; and after a take-over or a program's turn, every cell and
// the cursor at the next paint, or after a resize every cell.
void con_fit();
void con_paint_forget();
void con_paint_resized();

// console_text.cpp: console text kept back while the screen was taken over,
// out now.
void con_text_release();

}  // namespace win32
