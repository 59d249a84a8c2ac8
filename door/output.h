// Output to the caller and the local screen.
#pragma once
#include <cstdint>

void door_putc(int ch);
int door_printf(const char* format, ...);
void door_puts(const char* s);
void door_set_color(int fg, int bg);
void door_clear_screen();
void door_goto_xy(int x, int y);
char* attr_to_ansi(int attr, char* buf);
void local_set_color(int fg, int bg);
void ansi_local_puts(const char* s);
