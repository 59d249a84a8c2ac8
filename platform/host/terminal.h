// The door's terminal on the host: the sysop's screen and keyboard.
#pragma once
#include <cstdint>

namespace host {

// Registers the give-back at exit and the signal handlers; the video mode
// query, the keyboard and the take-over make it, so that it is in place
// before the door's own exit handler and runs after it.
void term_setup();

// The text buffer's bytes at a segment, and the cursor as the BIOS keeps it.
uint8_t* term_text(uint16_t segment);
struct Cursor {
    uint8_t row = 0, col = 0, start = 6, end = 7;
};
Cursor& term_cursor();

// A change that shows: the cursor moved or changed shape. Takes the
// terminal over the first time; repaints when the last paint is 50 ms old.
void term_touched();
// Paints every changed cell and the cursor now (nothing without a terminal).
void term_paint();

// Keyboard: BIOS codes of keys typed so far.
bool term_key_waiting();
uint16_t term_key_take();
// The descriptor to poll for keys; -1 when no key can ever come.
int term_key_fd();
// The keyboard's terminal hung up: no key will come from it any more.
void term_keyboard_gone();

// Hands the terminal to a program and takes it back afterwards.
void term_suspend();
void term_resume();
void term_bell();

// Console text: straight out before and after the take-over, held while
// the screen is taken over and shown once the terminal is given back.
void term_console_write(const char* text, unsigned long len);

}  // namespace host
