// The sysop's command shell, and rebuilding the caller's screen from a copy
// of the local one (the chat rebuilds it the same way).
#pragma once
#include <cstdint>

#include "console/screen.h"

extern uint8_t shell_screen[SCR_BYTES];

void dos_shell();
void repaint_remote(const uint8_t* screen_copy);

// Where a copy was taken: the colours in force and the cursor.
struct ScreenMark {
    int16_t fg, bg, col, row;
};
ScreenMark door_mark_screen(uint8_t* screen_copy);
// Both screens as at the mark: cleared, repainted from the copy, the
// colours and the cursor put back.
void door_rebuild_screen(const uint8_t* screen_copy, const ScreenMark& mark);
