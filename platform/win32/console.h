// The door's console on Windows: the sysop's screen and keyboard.
#pragma once
#include <windows.h>

#include <cstdint>

namespace win32 {

// Registers the give-back at exit and the control handler; the first call
// into the console's screen or keyboard makes it, so that it is in place
// before the door's own exit handler and runs after it.
void con_setup();

// The text buffer's bytes at a segment, and the cursor as the BIOS keeps it.
uint8_t* con_text(uint16_t segment);
struct Cursor {
    uint8_t row = 0, col = 0, start = 6, end = 7;
};
Cursor& con_cursor();

// A change that shows: the cursor moved or changed shape. Takes the
// console over the first time; repaints when the last paint is 50 ms old.
void con_touched();
// Paints every changed cell and the cursor now (nothing without a console).
void con_paint();
// A cell of the text buffer as the console shows it: the glyph of the
// code page, the PC's colours (which the console's attribute bits follow),
// no blink.
CHAR_INFO con_cell(uint8_t ch, uint8_t attr);

// Keyboard: BIOS codes of keys typed so far.
bool con_key_waiting();
uint16_t con_key_take();
bool con_key_store(uint16_t key);
// The handle to wait on for keys; null when no key can ever come.
HANDLE con_key_handle();

// Hands the console to a program as the door found it: false when the
// door has no console to hand over. While it is handed over, Ctrl-C and
// Ctrl-Break are the program's. con_resume takes it back, to be painted
// whole at the next paint.
bool con_suspend();
void con_resume();
void con_bell();

// Console text (CP437): straight out before and after the take-over, held
// while the screen is taken over and shown once the console is given back.
void con_write(const char* text, unsigned long len);
// One line from the console or standard input, in CP437; false at the end
// of input.
bool con_read_line(char* buf, unsigned long size);

}  // namespace win32
