// Output to the caller and the local screen: the one road of a character.
#pragma once
#include <cstdint>

void door_putc(int ch);
int door_printf(const char* format, ...);
void door_puts(const char* s);
