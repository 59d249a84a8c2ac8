// The sysop's status bar, in the rows below the window.
#pragma once
#include <cstdint>

extern int16_t status_help;  // 1: the key-help layout

void draw_status_line();
// A note for the sysop: row 25 of every redraw shows it instead for the
// next ten seconds. Null takes it away.
void status_note(const char* text);
// Once a note's ten seconds are over the bar is drawn again without it.
void status_note_expire();
