// The key decoder's tables.
#include "platform/linux/keymap.h"

#include <curses.h>

#include "platform/keys.h"

namespace linux_host {

// The values are ncurses keys, not BIOS codes, so they still go through curses_keys: "\033[4~"
// becomes KEY_END, then bios_key(SCAN_END).
const KeySequence extra_sequences[] = {
    {"\033[1~", KEY_HOME},
    {"\033[4~", KEY_END},
};
// Counted here, where the array's size is known; the header declares it without one.
const int extra_sequence_count = int(sizeof extra_sequences / sizeof extra_sequences[0]);

namespace {
struct CursesKey {
    int key;
    uint16_t code;
};
// Some function keys count up from a named scan code: KEY_F(3) is SCAN_F1 + 2. Only Backspace and
// Enter pass a character too.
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

}  // namespace

// Searches the table in order; KEY_RESIZE, for one, has no row and gives 0.
uint16_t key_from_curses(int key)
{
    for (const CursesKey& k : curses_keys)
        if (k.key == key)
            return k.code;
    return 0;
}

}  // namespace linux_host
