/*
 * Turns one console key event into a BIOS code by trying sources in a fixed order: the table of
 * function and cursor keys, Alt with a letter or digit, the event's own character, then the table
 * of fallback characters. It keeps no state between events, and 0 means nothing to type.
 */
#include "platform/win32/keymap.h"

#include "platform/common/key_char.h"
#include "platform/keys.h"

namespace win32 {
namespace {
struct VirtualKey {
    WORD vk;
    uint16_t code;
};
const VirtualKey virtual_keys[] = {
    {VK_F1, bios_key(SCAN_F1)},      {VK_F2, bios_key(SCAN_F1 + 1)},  {VK_F3, bios_key(SCAN_F1 + 2)},
    {VK_F4, bios_key(SCAN_F1 + 3)},  {VK_F5, bios_key(SCAN_F1 + 4)},  {VK_F6, bios_key(SCAN_F6)},
    {VK_F7, bios_key(SCAN_F7)},      {VK_F8, bios_key(SCAN_F7 + 1)},  {VK_F9, bios_key(SCAN_F9)},
    {VK_F10, bios_key(SCAN_F10)},    {VK_F11, bios_key(SCAN_F11)},    {VK_F12, bios_key(SCAN_F12)},
    {VK_HOME, bios_key(SCAN_HOME)},  {VK_UP, bios_key(SCAN_UP)},      {VK_PRIOR, bios_key(SCAN_PGUP)},
    {VK_LEFT, bios_key(SCAN_LEFT)},  {VK_RIGHT, bios_key(SCAN_RIGHT)}, {VK_END, bios_key(SCAN_END)},
    {VK_DOWN, bios_key(SCAN_DOWN)},  {VK_NEXT, bios_key(SCAN_PGDN)},  {VK_INSERT, bios_key(SCAN_INSERT)},
    {VK_DELETE, bios_key(SCAN_DELETE)},
};
// Keys with a character of their own, for a console that gives the key
// without it (wine's on a terminal does, for Escape).
struct CharacterKey {
    WORD vk;
    char32_t ch;
};
const CharacterKey character_keys[] = {
    {VK_ESCAPE, 0x1B}, {VK_RETURN, '\r'}, {VK_BACK, '\b'}, {VK_TAB, '\t'},
};
constexpr DWORD ALT = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD CTRL = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
}  // namespace

uint16_t key_from_event(const KEY_EVENT_RECORD& k)
{
    const char32_t ch = k.uChar.UnicodeChar;
    // Releases are dropped, or each key would be typed twice; Alt's own release carries a finished
    // keypad character.
    if (!k.bKeyDown)
        return k.wVirtualKeyCode == VK_MENU && ch ? key_from_char(ch) : 0;
    const DWORD mods = k.dwControlKeyState;
    // A match ends the search even with a modifier, so Alt with keypad arrows types no cursor
    // moves. Lock keys such as NumLock don't count.
    for (const VirtualKey& v : virtual_keys)
        if (v.vk == k.wVirtualKeyCode)
            return mods & (ALT | CTRL | SHIFT_PRESSED) ? 0 : v.code;
    // Right Alt with Ctrl is AltGr: it types a character.
    const bool alt = (mods & ALT) && !(mods & CTRL);
    // Must precede the character test, since Alt+X may also carry 'x'. Letter and digit key codes
    // equal their ASCII capitals, so 'X' is passed whatever Shift says.
    if (alt && ((k.wVirtualKeyCode >= 'A' && k.wVirtualKeyCode <= 'Z') ||
                (k.wVirtualKeyCode >= '0' && k.wVirtualKeyCode <= '9')))
        return key_from_alt(char32_t(k.wVirtualKeyCode));
    if (ch)
        return key_from_char(ch);
    for (const CharacterKey& c : character_keys)
        if (c.vk == k.wVirtualKeyCode)
            return key_from_char(c.ch);
    return 0;
}
}  // namespace win32
