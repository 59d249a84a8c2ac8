// Bounded copies, appending a character, and upper-case letters.
#include <cstring>

#include "door/text.h"

void copy_text(char* dst, const char* src, int size)
{
    int n = 0;
    while (n < size - 1 && src[n]) {
        dst[n] = src[n];
        n++;
    }
    // Runs even when size is 0 or less, so dst must hold at least one character.
    dst[n] = 0;
}

int upper_letter(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

void upper_case(char* s)
{
    for (; *s; s++)
        *s = char(upper_letter(*s));
}

void string_append_char(char* s, int ch)
{
    const size_t n = strlen(s);
    // Overwrites the old NUL, so the text is unterminated until the next line; ch 0 leaves it
    // unchanged.
    s[n] = char(ch);
    s[n + 1] = 0;
}

const char* plural_s(int n) { return n == 1 ? "" : "s"; }
