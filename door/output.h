// Output to the caller and the local screen: the one road of a character.
#pragma once
#include <cstddef>
#include <cstdint>

void door_putc(int ch);
int door_printf(const char* format, ...);
void door_puts(const char* s);
// n bytes as door_putc would send them one by one.
void door_write(const unsigned char* s, size_t n);
