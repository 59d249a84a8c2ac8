// Bounded copies, appending a character, and upper case.
#include <cstring>

#include "door/text.h"

void copy_text(char* dst, const char* src, int size)
{
    int n = 0;
    while (n < size - 1 && src[n]) {
        dst[n] = src[n];
        n++;
    }
    dst[n] = 0;
}

void upper_case(char* s)
{
    for (; *s; s++)
        if (*s >= 'a' && *s <= 'z')
            *s = char(*s - 'a' + 'A');
}

void string_append_char(char* s, int ch)
{
    const size_t n = strlen(s);
    s[n] = char(ch);
    s[n + 1] = 0;
}
