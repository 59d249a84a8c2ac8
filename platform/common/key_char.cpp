#include "platform/common/key_char.h"

#include "platform/common/cp437.h"
#include "platform/keys.h"

namespace {
struct ControlKey {
    char32_t c;
    uint16_t code;
};
// Control characters that are keys of their own on a PC keyboard.
const ControlKey control_keys[] = {
    {'\r', bios_key(SCAN_ENTER, '\r')},   {'\n', bios_key(SCAN_ENTER, '\r')},
    {'\b', bios_key(SCAN_BACKSPACE, '\b')}, {0x7F, bios_key(SCAN_BACKSPACE, '\b')},
    {'\t', bios_key(SCAN_TAB, '\t')},     {0x1B, bios_key(SCAN_ESC, 0x1B)},
};
}  // namespace

uint16_t key_from_char(char32_t c)
{
    for (const ControlKey& k : control_keys)
        if (k.c == c)
            return k.code;
    if (c < 0x80)
        return bios_key(scan_of_key(char(c)), uint8_t(c));
    const unsigned char ch = cp437_from_unicode(c);  // a typed é is 0x82
    return ch == '?' ? 0 : ch;
}

uint16_t key_from_alt(char32_t c)
{
    const uint8_t scan = c < 0x80 ? scan_of_key(char(c)) : 0;
    return scan ? bios_key(scan) : 0;
}
