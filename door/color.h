// Colour, clearing and cursor placement: ANSI sequences to both sides, and
// only for callers whose terminal takes them; and the local side's own.
#pragma once

void door_set_color(int fg, int bg);
void door_clear_screen();
void door_goto_xy(int x, int y);
// The SGR sequence of a PC attribute into buf (16 bytes at least); buf.
char* attr_to_ansi(int attr, char* buf);
void local_set_color(int fg, int bg);  // the local emulator only
void ansi_local_puts(const char* s);   // each character to the local emulator
