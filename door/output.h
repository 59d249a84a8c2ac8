// Output to the caller and the local screen.
#pragma once
#include <cstdarg>

void door_putc(int ch);
int door_printf(const char* format, ...);
void door_puts(const char* s);
void door_set_color(int fg, int bg);
void door_clear_screen();
void door_goto_xy(int x, int y);
char* attr_to_ansi(int attr, char* buf);
void local_set_color(int fg, int bg);
void ansi_local_puts(const char* s);
void string_append_char(char* s, int ch);
// printf to the local console (standard output), never to the caller.
void console_printf(const char* format, ...);
void console_vprintf(const char* format, va_list ap);
