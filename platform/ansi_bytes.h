// What the door's local ANSI terminal carries out rather than paints: the
// emulator (console/) acts by these, and the link that adapts the door's
// stream for a caller whose terminal differs mirrors them, so that both
// screens take each byte the same way.
#pragma once
#include <cstdint>

constexpr uint8_t ANSI_ESC_CHAR = 27;
constexpr int ANSI_PARAM_MAX = 252;  // parameter bytes after ESC [; the next one abandons the sequence
constexpr int ANSI_WINDOW_BOTTOM = 23;  // the window is rows 1-23 and scrolls at its last; the status bar is below

// A cell write carries out backspace, line feed and carriage return; every
// other byte is painted as its CP437 glyph.
constexpr bool scr_is_control(uint8_t b) { return b == 8 || b == 10 || b == 13; }

// Outside a sequence the emulator also rings the bell (7), tabs (9),
// clears (12), starts a sequence (ESC) and takes DEL as a backspace.
constexpr bool ansi_is_control(uint8_t b)
{
    return scr_is_control(b) || b == 7 || b == 9 || b == 12 || b == ANSI_ESC_CHAR || b == 127;
}

// A parameter byte of ESC [ ... : a digit, or ';' between numbers.
constexpr bool ansi_is_digit(uint8_t b) { return b >= '0' && b <= '9'; }
