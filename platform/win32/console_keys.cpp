// The door's console through the Win32 console API: keys as BIOS codes.
// keymap.cpp gives each key event its code, and the BIOS keyboard buffer
// holds 15 of them; the rest of a burst waits in the console's input until
// there is room.
#include <windows.h>

#include <cstdint>
#include <deque>

#include "platform/win32/console.h"
#include "platform/win32/console_state.h"
#include "platform/win32/keymap.h"

namespace win32 {
namespace {

std::deque<uint16_t>& keys = real_hosts::key_buffer;
bool keyboard_gone = false;
// A key's repeats that did not fit: typed as the buffer empties.
uint16_t held_code = 0;
WORD held_repeats = 0;

// Keys are taken in while the buffer has room; the rest of a burst (a
// paste, however long) waits in the console's input and comes in, in
// order, as the door reads what the buffer holds.
void pump_keys()
{
    if (con_state == Con::NotYet)
        con_take_over();
    if (con_state != Con::Active || keyboard_gone)
        return;
    while (keys.size() < real_hosts::KEY_BUFFER) {
        if (held_repeats) {
            keys.push_back(held_code);
            held_repeats--;
            continue;
        }
        DWORD waiting, got;
        INPUT_RECORD rec;
        if (!GetNumberOfConsoleInputEvents(con_in, &waiting) || !waiting || !ReadConsoleInputW(con_in, &rec, 1, &got) ||
            !got)
            break;
        if (rec.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            con_paint_resized();
        } else if (rec.EventType == KEY_EVENT) {
            const KEY_EVENT_RECORD& k = rec.Event.KeyEvent;
            if ((held_code = key_from_event(k)) != 0)
                held_repeats = k.wRepeatCount ? k.wRepeatCount : 1;
        }
    }
    DWORD mode;
    if (!GetConsoleMode(con_in, &mode))
        keyboard_gone = true;  // or every later idle would return at once
}

}  // namespace

// Not while the buffer is full: what waits in the console is taken as it empties.
HANDLE con_key_handle()
{
    return con_state == Con::Active && !keyboard_gone && keys.size() < real_hosts::KEY_BUFFER ? con_in : nullptr;
}

}  // namespace win32

void win32::con_keys_in() { pump_keys(); }
