// The sysop's function keys. They are read from the local keyboard only:
// the caller's bytes never come here, and no byte is an extended key code.
#include <cstdlib>

#include "console/screen.h"
#include "door/chat.h"
#include "door/session.h"
#include "door/shell.h"
#include "door/startup.h"
#include "door/status.h"
#include "platform/keys.h"

namespace {
constexpr int16_t KEY_ALT_D = extended_key(SCAN_ALT_D);
constexpr int16_t KEY_F6 = extended_key(SCAN_F6);
constexpr int16_t KEY_F7 = extended_key(SCAN_F7);
constexpr int16_t KEY_F10 = extended_key(SCAN_F10);
constexpr int16_t KEY_HOME = extended_key(SCAN_HOME);
}  // namespace

int16_t sysop_key()
{
    const int16_t key = scr_get_key();
    switch (key) {
    case KEY_ALT_D:
        dos_shell();
        return 0;
    case KEY_F6:
        door.minutes_allowed = int16_t(door.minutes_allowed - 5);
        draw_status_line();
        return 0;
    case KEY_F7:
        door.minutes_allowed = int16_t(door.minutes_allowed + 5);
        draw_status_line();
        return 0;
    case KEY_F9:
        door_end("the sysop's F9");
    case KEY_F10:
        if (!in_chat)  // not a chat within the chat
            chat_mode();
        return 0;
    case KEY_HOME:
        status_help = int16_t(!status_help);
        draw_status_line();
        return 0;
    default:
        return key;
    }
}
