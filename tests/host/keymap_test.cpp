// The sysop's keys: terminal keys and typed characters as BIOS codes.
#include <gtest/gtest.h>

#include <curses.h>
#include <string>

#include "platform/linux/keymap.h"

namespace {

// Picks which translator a case goes through. The same number can give different codes: 'd' held
// with Alt is 0x2000, with no character in the low byte, while a typed 'a' keeps its character,
// 0x1E61.
enum class From { Curses, Typed, Alt };
struct KeyCase {
    const char* name;
    From kind;
    // A curses KEY_ code when kind is Curses, otherwise a Unicode character, so 0xE9 is e acute
    // and not a CP437 byte.
    int in;
    // Zero means that no key results. Half a code may be zero: F1 is 0x3B00, without a character,
    // and e acute is 0x0082, a CP437 byte without a scan code.
    uint16_t want;  // scan code high, character low
};
class Keymap : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keymap, BiosCode)
{
    const KeyCase& c = GetParam();
    // Whatever is neither Curses nor Typed falls through to the Alt translator, so a new kind
    // needs its own branch here.
    const uint16_t got = c.kind == From::Curses ? linux_host::key_from_curses(c.in)
                         : c.kind == From::Typed ? linux_host::key_from_char(wint_t(c.in))
                                                   : linux_host::key_from_alt(wint_t(c.in));
    EXPECT_EQ(got, c.want);
}

// The names become test names, so they must be unique and hold only letters, digits and
// underscores. Cases expecting 0 pin the refusals: the euro sign is not in CP437, while the shade
// 0x2591 is, at 0xB0.
INSTANTIATE_TEST_SUITE_P(Cases, Keymap, ::testing::Values(
    KeyCase{"F1", From::Curses, KEY_F(1), 0x3B00}, KeyCase{"F6", From::Curses, KEY_F(6), 0x4000},
    KeyCase{"F7", From::Curses, KEY_F(7), 0x4100}, KeyCase{"F8", From::Curses, KEY_F(8), 0x4200},
    KeyCase{"F9", From::Curses, KEY_F(9), 0x4300}, KeyCase{"F10", From::Curses, KEY_F(10), 0x4400},
    KeyCase{"F11", From::Curses, KEY_F(11), 0x8500}, KeyCase{"F12", From::Curses, KEY_F(12), 0x8600},
    KeyCase{"F13_has_no_key", From::Curses, KEY_F(13), 0},
    KeyCase{"Home", From::Curses, KEY_HOME, 0x4700}, KeyCase{"Up", From::Curses, KEY_UP, 0x4800},
    KeyCase{"PageUp", From::Curses, KEY_PPAGE, 0x4900}, KeyCase{"Left", From::Curses, KEY_LEFT, 0x4B00},
    KeyCase{"Right", From::Curses, KEY_RIGHT, 0x4D00}, KeyCase{"End", From::Curses, KEY_END, 0x4F00},
    KeyCase{"Down", From::Curses, KEY_DOWN, 0x5000}, KeyCase{"PageDown", From::Curses, KEY_NPAGE, 0x5100},
    KeyCase{"Insert", From::Curses, KEY_IC, 0x5200}, KeyCase{"Delete", From::Curses, KEY_DC, 0x5300},
    KeyCase{"KeyBackspace", From::Curses, KEY_BACKSPACE, 0x0E08},
    KeyCase{"KeyEnter", From::Curses, KEY_ENTER, 0x1C0D},
    KeyCase{"Resize_is_no_key", From::Curses, KEY_RESIZE, 0},
    KeyCase{"CR", From::Typed, '\r', 0x1C0D}, KeyCase{"LF", From::Typed, '\n', 0x1C0D},
    KeyCase{"BS", From::Typed, '\b', 0x0E08}, KeyCase{"DEL", From::Typed, 0x7F, 0x0E08},
    KeyCase{"Tab", From::Typed, '\t', 0x0F09}, KeyCase{"Escape", From::Typed, 0x1B, 0x011B},
    KeyCase{"a", From::Typed, 'a', 0x1E61}, KeyCase{"A", From::Typed, 'A', 0x1E41},
    KeyCase{"m", From::Typed, 'm', 0x326D}, KeyCase{"digit_1", From::Typed, '1', 0x0231},
    KeyCase{"digit_0", From::Typed, '0', 0x0B30}, KeyCase{"blank", From::Typed, ' ', 0x0020},
    KeyCase{"e_acute", From::Typed, 0xE9, 0x0082}, KeyCase{"shade", From::Typed, 0x2591, 0x00B0},
    KeyCase{"euro_has_no_byte", From::Typed, 0x20AC, 0},
    KeyCase{"Alt_d", From::Alt, 'd', 0x2000}, KeyCase{"Alt_D", From::Alt, 'D', 0x2000},
    KeyCase{"Alt_x", From::Alt, 'x', 0x2D00}, KeyCase{"Alt_0", From::Alt, '0', 0x0B00},
    KeyCase{"Esc_bracket_is_no_alt", From::Alt, '[', 0}, KeyCase{"Esc_e_acute", From::Alt, 0xE9, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Keymap, SequencesTheTerminalDescriptionsMiss)
{
    bool home = false, end = false;
    for (int i = 0; i < linux_host::extra_sequence_count; i++) {
        // Bytes and key must match in the same entry. The |= keeps an earlier hit, so neither the
        // table's order nor its other entries matter.
        home |= std::string(linux_host::extra_sequences[i].bytes) == "\033[1~" && linux_host::extra_sequences[i].curses_key == KEY_HOME;
        end |= std::string(linux_host::extra_sequences[i].bytes) == "\033[4~" && linux_host::extra_sequences[i].curses_key == KEY_END;
    }
    EXPECT_TRUE(home) << "Home as tmux sends it under an xterm description";
    EXPECT_TRUE(end);
}

}  // namespace
