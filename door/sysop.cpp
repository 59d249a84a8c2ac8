// The sysop's function keys, read from the local keyboard.
#include <cstdlib>

#include "console/screen.h"
#include "door/session.h"
#include "door/status.h"

namespace {
constexpr int16_t KEY_ALT_D = 288;
constexpr int16_t KEY_F6 = 320;
constexpr int16_t KEY_F7 = 321;
constexpr int16_t KEY_F10 = 324;
constexpr int16_t KEY_HOME = 327;
}  // namespace

int16_t sysop_key()
{
    const int16_t key = scr_get_key();
    switch (key) {
    case KEY_ALT_D:  // the command shell comes with its own change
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
        exit(0);
    case KEY_F10:  // chat comes with its own change
        return 0;
    case KEY_HOME:
        status_help = int16_t(!status_help);
        draw_status_line();
        return 0;
    default:
        return key;
    }
}
