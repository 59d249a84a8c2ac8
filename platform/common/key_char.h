// Typed characters as BIOS key codes, the same on every host's keyboard.
#pragma once
#include <cstdint>

// The BIOS code of a typed character; 0 when the code page has no such
// character.
uint16_t key_from_char(char32_t c);
// The BIOS code of Alt and a character (a letter or a digit); 0 when Alt
// with it makes no key.
uint16_t key_from_alt(char32_t c);
