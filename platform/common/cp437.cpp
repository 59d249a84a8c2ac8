/*
 * Converts between CP437 bytes and UTF-8 through the cp437_unicode table. Outward, a table lookup
 * feeds utf8_encode; inward, a whole text runs through the same FromCaller filter that takes a
 * caller's keys.
 */
#include "platform/common/cp437.h"

#include "platform/common/charset.h"

// Writes one to three bytes and no terminator, for code points up to 0xFFFF: 0xE9 gives C3 A9.
int utf8_encode(char32_t u, char* out)
{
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

// Bytes below 0x80 skip the table, so a line feed stays a line feed; cp437_glyph_to_utf8 looks
// those up too.
int cp437_to_utf8(unsigned char ch, char* out) { return utf8_encode(ch < 0x80 ? ch : cp437_unicode[ch], out); }

int cp437_glyph_to_utf8(unsigned char ch, char* out)
{
    return utf8_encode(cp437_unicode[ch], out);  // the table is ASCII itself from 0x20 to 0x7E
}

std::string cp437_text_utf8(const char* text, unsigned long len)
{
    std::string utf8;
    for (unsigned long i = 0; i < len; i++) {
        char buf[3];
        utf8.append(buf, size_t(cp437_to_utf8(static_cast<unsigned char>(text[i]), buf)));
    }
    return utf8;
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

// FromCaller's line-end rule holds here as well: CR LF comes out as a lone CR.
unsigned long cp437_from_utf8(const char* in, unsigned long n, char* out)
{
    FromCaller decode(Charset::utf8);
    unsigned long o = 0;
    for (unsigned long i = 0; i < n; i++)
        o += decode.put(static_cast<uint8_t>(in[i]), reinterpret_cast<uint8_t*>(out) + o);
    if (decode.undecided())
        out[o++] = '?';  // cut short by the end
    return o;
}
