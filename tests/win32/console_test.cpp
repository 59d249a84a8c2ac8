// The Windows console's side of the sysop's screen and keys: key events as
// BIOS codes, and the text buffer's cells as the console shows them.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/cp437.h"
#include "platform/win32/console.h"
#include "platform/win32/keymap.h"

namespace {

// One console key event and the BIOS code it should give, with 0 for an event that yields no key.
struct EventCase {
    const char* name;
    // 0 where the event carries only a character, as in the code page cases.
    WORD vk;
    // The character Windows puts in the event, 0 for keys that type nothing.
    wchar_t ch;
    DWORD mods;  // dwControlKeyState
    bool down;
    // For the letter a this is 0x1E61: scan code 0x1E, then 0x61 for the character.
    uint16_t want;  // scan code high, character low
};
class KeyEvent : public ::testing::TestWithParam<EventCase> {};

TEST_P(KeyEvent, BiosCode)
{
    const EventCase& c = GetParam();
    // The event's own scan code field stays 0, so the scan code in the result has to come from the
    // virtual key.
    KEY_EVENT_RECORD k = {};
    k.bKeyDown = c.down;
    k.wRepeatCount = 1;
    k.wVirtualKeyCode = c.vk;
    k.uChar.UnicodeChar = c.ch;
    k.dwControlKeyState = c.mods;
    EXPECT_EQ(win32::key_from_event(k), c.want);
}

// Keys without a character give a low byte of 0, and Alt with a letter or digit does too: Alt_D is
// 0x2000 although the event carries a 'd'. AltGr arrives as right Alt plus left Ctrl and must give
// its character, so '@' is 0x0040 with no scan code. Characters are converted to code page 437,
// where e acute is 0x82; the euro sign is absent and gives 0. A release gives 0 too, except that
// letting go of Alt delivers a character typed by number on the keypad.
INSTANTIATE_TEST_SUITE_P(Cases, KeyEvent, ::testing::Values(
    EventCase{"F1", VK_F1, 0, 0, true, 0x3B00}, EventCase{"F6", VK_F6, 0, 0, true, 0x4000},
    EventCase{"F7", VK_F7, 0, 0, true, 0x4100}, EventCase{"F9", VK_F9, 0, 0, true, 0x4300},
    EventCase{"F10", VK_F10, 0, 0, true, 0x4400}, EventCase{"F11", VK_F11, 0, 0, true, 0x8500},
    EventCase{"F12", VK_F12, 0, 0, true, 0x8600},
    EventCase{"Home", VK_HOME, 0, ENHANCED_KEY, true, 0x4700},
    EventCase{"Home_on_the_keypad", VK_HOME, 0, NUMLOCK_ON, true, 0x4700},
    EventCase{"Up", VK_UP, 0, 0, true, 0x4800}, EventCase{"PageUp", VK_PRIOR, 0, 0, true, 0x4900},
    EventCase{"Left", VK_LEFT, 0, 0, true, 0x4B00}, EventCase{"Right", VK_RIGHT, 0, 0, true, 0x4D00},
    EventCase{"End", VK_END, 0, 0, true, 0x4F00}, EventCase{"Down", VK_DOWN, 0, 0, true, 0x5000},
    EventCase{"PageDown", VK_NEXT, 0, 0, true, 0x5100}, EventCase{"Insert", VK_INSERT, 0, 0, true, 0x5200},
    EventCase{"Delete", VK_DELETE, 0, 0, true, 0x5300},
    EventCase{"Shift_F6_is_no_key_of_the_door", VK_F6, 0, SHIFT_PRESSED, true, 0},
    EventCase{"Ctrl_Home_is_no_key_of_the_door", VK_HOME, 0, LEFT_CTRL_PRESSED, true, 0},
    EventCase{"Alt_D", 'D', L'd', LEFT_ALT_PRESSED, true, 0x2000},
    EventCase{"Alt_D_with_caps_lock", 'D', L'D', RIGHT_ALT_PRESSED | CAPSLOCK_ON, true, 0x2000},
    EventCase{"Alt_1", '1', L'1', LEFT_ALT_PRESSED, true, 0x0200},
    EventCase{"AltGr_types_its_character", 'Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, true, 0x0040},
    EventCase{"letter", 'A', L'a', 0, true, 0x1E61}, EventCase{"capital", 'A', L'A', SHIFT_PRESSED, true, 0x1E41},
    EventCase{"Enter", VK_RETURN, L'\r', 0, true, 0x1C0D}, EventCase{"Backspace", VK_BACK, L'\b', 0, true, 0x0E08},
    EventCase{"Tab", VK_TAB, L'\t', 0, true, 0x0F09}, EventCase{"Escape", VK_ESCAPE, 0x1B, 0, true, 0x011B},
    EventCase{"Escape_without_its_character", VK_ESCAPE, 0, 0, true, 0x011B},
    EventCase{"Ctrl_C_is_a_key", 'C', 3, LEFT_CTRL_PRESSED, true, 0x0003},
    EventCase{"e_acute_in_the_code_page", 0, L'\u00E9', 0, true, 0x0082},
    EventCase{"euro_sign_is_not_in_it", 0, L'\u20AC', 0, true, 0},
    EventCase{"Shift_alone", VK_SHIFT, 0, SHIFT_PRESSED, true, 0},
    EventCase{"a_key_let_go", 'A', L'a', 0, false, 0},
    EventCase{"Alt_and_keypad_number_typed_on_release", VK_MENU, L'\u00E9', 0, false, 0x0082}),
    [](const auto& info) { return std::string(info.param.name); });

// The console's attribute bits are the PC's: blue, green, red, bright, then
// the same for the background. Blink has no console bit; the colours stay.
TEST(ConsoleCell, GlyphsAndColours)
{
    // Covers the codes below 32 as well, which are glyphs in the text buffer and not control
    // characters.
    for (int ch = 0; ch < 256; ch++)
        EXPECT_EQ(char32_t(win32::con_cell(uint8_t(ch), 7).Char.UnicodeChar), cp437_unicode[ch]) << ch;
    // 0x1E splits into background 1, blue, and foreground 14, which is 8 + 4 + 2: bright, red and
    // green.
    EXPECT_EQ(win32::con_cell('A', 0x1E).Attributes,
              FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_BLUE);
    // Background 4 is red, and foreground 15 sets all four bits.
    EXPECT_EQ(win32::con_cell('A', 0x4F).Attributes,
              FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY | BACKGROUND_RED);
    // 0x9C is 0x80 + 0x1C: the blink bit is dropped, leaving background 1 and foreground 12, which
    // is 8 + 4.
    EXPECT_EQ(win32::con_cell('A', 0x9C).Attributes, FOREGROUND_RED | FOREGROUND_INTENSITY | BACKGROUND_BLUE)
        << "blinking light red on blue: no bright background";
}

}  // namespace
