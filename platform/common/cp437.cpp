#include "platform/common/cp437.h"

int cp437_to_utf8(unsigned char ch, char* out)
{
    const char32_t u = ch < 0x80 ? ch : cp437_unicode[ch];
    if (u < 0x80) {
        out[0] = char(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = char(0xC0 | (u >> 6));
        out[1] = char(0x80 | (u & 0x3F));
        return 2;
    }
    out[0] = char(0xE0 | (u >> 12));
    out[1] = char(0x80 | ((u >> 6) & 0x3F));
    out[2] = char(0x80 | (u & 0x3F));
    return 3;
}

unsigned char cp437_from_unicode(char32_t u)
{
    if (u < 0x80)
        return static_cast<unsigned char>(u);
    for (int i = 0x80; i < 256; i++)
        if (cp437_unicode[i] == u)
            return static_cast<unsigned char>(i);
    return '?';
}

unsigned long cp437_from_utf8(const char* in, unsigned long n, char* out)
{
    unsigned long o = 0;
    for (unsigned long i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(in[i++]);
        const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t u = more ? char32_t(c & (0x3F >> more)) : c;
        int k = 0;
        for (; k < more && i < n; k++)
            u = (u << 6) | char32_t(in[i++] & 0x3F);
        out[o++] = k < more ? '?' : char(cp437_from_unicode(u));
    }
    return o;
}
