// Parameter reading and SGR: the one place numbers are read from esc_buf.
#include "console/ansi.h"

int16_t is_digit(int16_t ch)
{
    return ch >= 0 && ch <= 0xFF && ansi_is_digit(uint8_t(ch)) ? 1 : 0;
}

// 16-bit and wrapping: "40000" reads as a negative number, as it always has.
int16_t ansi_parse_number(int16_t p, int16_t* out)
{
    int16_t n = 0;
    while (p < ANSI_ESC_BUF && is_digit(ansi_state.esc_buf[p])) {
        n = int16_t(n * 10 + (ansi_state.esc_buf[p] - '0'));
        p++;
    }
    *out = n;
    return p;
}

int16_t sgr_to_attr(int16_t attr, int16_t n)
{
    if (n == 0)
        return 7;
    if (n == 1)
        return int16_t(attr | 0x08);
    if (n == 5)
        return int16_t(attr | 0x80);
    if (n >= 30 && n <= 37)
        return int16_t((attr & 0xF8) | pc_colour_of_ansi(n - 30));
    if (n >= 40 && n <= 47)
        return int16_t((attr & 0x8F) | pc_colour_of_ansi(n - 40) << 4);
    return attr;
}
