// Decimal numbers as the old run-time's atol read them.
#include "door/text.h"

// Blanks and tabs skipped, a sign, digits up to the first non-digit; no
// digits give 0. Wraps at 32 bits instead of overflowing.
int32_t door_atol(const char* s)
{
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        s++;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        s++;
    uint32_t n = 0;
    for (; *s >= '0' && *s <= '9'; s++)
        n = n * 10u + uint32_t(*s - '0');
    return int32_t(negative ? 0u - n : n);
}
