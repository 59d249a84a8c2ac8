// The door's console on Windows: the sysop's screen and keyboard. What
// the BIOS sees of it is real_hosts::local_* (platform/real_hosts/local.h), defined in the
// console's files (console_state.h lists them): the set-up also registers
// the control handler, the take-over makes it too, and the screen is
// present when standard input is a console.
#pragma once
#include <windows.h>

#include <cstdint>

#include "platform/real_hosts/local.h"

namespace win32 {

// Paints every changed cell and the cursor now (nothing without a console).
void con_paint();
// A cell of the text buffer as the console shows it: the glyph of the
// code page, the PC's colours (which the console's attribute bits follow),
// no blink.
CHAR_INFO con_cell(uint8_t ch, uint8_t attr);

// The handle to wait on for keys; null while the keyboard holds its 15
// (the rest waits in the console) or when no key can ever come.
HANDLE con_key_handle();

// Hands the console to a program as the door found it: false when the
// door has no console to hand over. While it is handed over, Ctrl-C and
// Ctrl-Break are the program's. con_resume takes it back, to be painted
// whole at the next paint.
bool con_suspend();
void con_resume();
void con_bell();

// Console text (CP437): straight out before and after the take-over, kept back
// while the screen is taken over and shown once the console is given back.
void con_write(const char* text, unsigned long len);
// One line from the console or standard input, in CP437; false at the end
// of input.
bool con_read_line(char* buf, unsigned long size);

}  // namespace win32
