// The keyboard's codes as the BIOS reports them: the keyboard service gives
// the scan code in the high byte and the character code in the low byte; a
// key without a character (F1-F12, the cursor block, Alt-letters) has
// character code 0, and the door layer sees it as 256 + its scan code.
#pragma once
#include <cstdint>

// Scan codes.
constexpr uint8_t SCAN_ESC = 0x01;
constexpr uint8_t SCAN_BACKSPACE = 0x0E;
constexpr uint8_t SCAN_TAB = 0x0F;
constexpr uint8_t SCAN_ENTER = 0x1C;
constexpr uint8_t SCAN_F1 = 0x3B;  // F1-F10 are consecutive
constexpr uint8_t SCAN_F6 = 0x40;
constexpr uint8_t SCAN_F7 = 0x41;
constexpr uint8_t SCAN_F9 = 0x43;
constexpr uint8_t SCAN_F10 = 0x44;
constexpr uint8_t SCAN_F11 = 0x85;
constexpr uint8_t SCAN_F12 = 0x86;
constexpr uint8_t SCAN_HOME = 0x47;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_PGUP = 0x49;
constexpr uint8_t SCAN_LEFT = 0x4B;
constexpr uint8_t SCAN_RIGHT = 0x4D;
constexpr uint8_t SCAN_END = 0x4F;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PGDN = 0x51;
constexpr uint8_t SCAN_INSERT = 0x52;
constexpr uint8_t SCAN_DELETE = 0x53;

// The scan code of a letter's or digit's key, as Alt gives it (either case;
// 0 for any other character).
constexpr uint8_t scan_of_key(char ch)
{
    constexpr uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    constexpr uint8_t SCAN_1 = 0x02;  // the digit row: 1-9, then 0
    if (ch >= 'A' && ch <= 'Z')
        ch = char(ch - 'A' + 'a');
    if (ch >= 'a' && ch <= 'z')
        return letters[ch - 'a'];
    if (ch >= '1' && ch <= '9')
        return uint8_t(SCAN_1 + ch - '1');
    return ch == '0' ? uint8_t(SCAN_1 + 9) : 0;
}
constexpr uint8_t SCAN_ALT_D = scan_of_key('d');

// What the keyboard service returns for a key.
constexpr uint16_t bios_key(uint8_t scan, uint8_t ch = 0) { return uint16_t(scan << 8 | ch); }
// A key without a character code, as the door layer reads it.
constexpr int16_t extended_key(uint8_t scan) { return int16_t(256 + scan); }

static_assert(extended_key(SCAN_F6) == 320 && extended_key(SCAN_ALT_D) == 288);
