// The key decoder's tables.
#include "platform/host/keymap.h"

#include <curses.h>

#include "platform/common/cp437.h"
#include "platform/keys.h"

namespace host {

const KeySequence extra_sequences[] = {
    {"\033[1~", KEY_HOME},
    {"\033[4~", KEY_END},
};
// Counted here because the header declares the array without a size, so sizeof works only beside
// the definition.
const int extra_sequence_count = int(sizeof extra_sequences / sizeof extra_sequences[0]);

namespace {
struct CursesKey {
    int key;
    uint16_t code;
};
// F2 to F5 are counted up from SCAN_F1 and F8 from SCAN_F7, so those scan codes must stay
// consecutive. Backspace and Enter carry the same codes as in control_keys, whichever way the key
// arrives.
const CursesKey curses_keys[] = {
    {KEY_F(1), bios_key(SCAN_F1)},
    {KEY_F(2), bios_key(SCAN_F1 + 1)},
    {KEY_F(3), bios_key(SCAN_F1 + 2)},
    {KEY_F(4), bios_key(SCAN_F1 + 3)},
    {KEY_F(5), bios_key(SCAN_F1 + 4)},
    {KEY_F(6), bios_key(SCAN_F6)},
    {KEY_F(7), bios_key(SCAN_F7)},
    {KEY_F(8), bios_key(SCAN_F7 + 1)},
    {KEY_F(9), bios_key(SCAN_F9)},
    {KEY_F(10), bios_key(SCAN_F10)},
    {KEY_F(11), bios_key(SCAN_F11)},
    {KEY_F(12), bios_key(SCAN_F12)},
    {KEY_HOME, bios_key(SCAN_HOME)},
    {KEY_UP, bios_key(SCAN_UP)},
    {KEY_PPAGE, bios_key(SCAN_PGUP)},
    {KEY_LEFT, bios_key(SCAN_LEFT)},
    {KEY_RIGHT, bios_key(SCAN_RIGHT)},
    {KEY_END, bios_key(SCAN_END)},
    {KEY_DOWN, bios_key(SCAN_DOWN)},
    {KEY_NPAGE, bios_key(SCAN_PGDN)},
    {KEY_IC, bios_key(SCAN_INSERT)},
    {KEY_DC, bios_key(SCAN_DELETE)},
    {KEY_BACKSPACE, bios_key(SCAN_BACKSPACE, '\b')},
    {KEY_ENTER, bios_key(SCAN_ENTER, '\r')},
};

// Control characters that are keys of their own on a PC keyboard.
const CursesKey control_keys[] = {
    {'\r', bios_key(SCAN_ENTER, '\r')},   {'\n', bios_key(SCAN_ENTER, '\r')},
    {'\b', bios_key(SCAN_BACKSPACE, '\b')}, {0x7F, bios_key(SCAN_BACKSPACE, '\b')},
    {'\t', bios_key(SCAN_TAB, '\t')},     {0x1B, bios_key(SCAN_ESC, 0x1B)},
};
}  // namespace

uint16_t key_from_curses(int key)
{
    for (const CursesKey& k : curses_keys)
        if (k.key == key)
            return k.code;
    return 0;
}

// The control keys are tried first, so 0x7F becomes Backspace and a newline becomes Enter instead
// of passing as plain characters.
uint16_t key_from_char(wint_t wc)
{
    for (const CursesKey& k : control_keys)
        if (wint_t(k.key) == wc)
            return k.code;
    if (wc < 0x80)
        return bios_key(scan_of_key(char(wc)), uint8_t(wc));
    const unsigned char ch = cp437_from_unicode(char32_t(wc));  // a typed é is 0x82
    // A typed '?' is 0x3F and has already returned above, so here '?' is taken as no equivalent.
    // Other characters go out with a zero high byte, é as 0x0082.
    return ch == '?' ? 0 : ch;
}

uint16_t key_from_alt(wint_t wc)
{
    // The range test comes before the cast: U+0141 cut down to a char would be 0x41 and pass for
    // 'A'.
    const uint8_t scan = wc < 0x80 ? scan_of_key(char(wc)) : 0;
    return scan ? bios_key(scan) : 0;
}

}  // namespace host
