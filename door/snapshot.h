// A copy of the local screen, and both screens rebuilt from it: the shell
// and the chat leave the screen and come back to it this way.
#pragma once
#include <cstdint>

// Where a copy was taken: the colours in force and the cursor.
struct ScreenMark {
    int16_t fg, bg, col, row;
};
// The whole screen into screen_copy (SCR_BYTES).
ScreenMark door_mark_screen(uint8_t* screen_copy);
// The caller's screen painted from the copy's window rows.
void repaint_remote(const uint8_t* screen_copy);
// Both screens as at the mark: cleared, repainted from the copy, the
// colours and the cursor put back.
void door_rebuild_screen(const uint8_t* screen_copy, const ScreenMark& mark);
