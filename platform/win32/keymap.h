// The sysop's keys as BIOS codes, from the console's key events.
#pragma once
#include <windows.h>

#include <cstdint>

namespace win32 {
// The BIOS code of a key event; 0 when it makes no key: a key let go (but
// for the character that Alt and a number on the keypad type), Shift or
// Ctrl alone, a function or cursor key with Shift, Ctrl or Alt (keys the
// door has not got), a character the code page has not got.
uint16_t key_from_event(const KEY_EVENT_RECORD& k);
}  // namespace win32
