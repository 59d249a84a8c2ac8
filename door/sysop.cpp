// The sysop's function keys. The caller's bytes never come here, and no
// byte is an extended key code.
#include "console/screen.h"
#include "door/chat.h"
#include "door/ending.h"
#include "door/session.h"
#include "door/shell.h"
#include "door/status.h"
#include "door/sysop.h"

namespace {
void take_five()
{
    door.minutes_allowed = int16_t(door.minutes_allowed - 5);
    draw_status_line();
}

void give_five()
{
    door.minutes_allowed = int16_t(door.minutes_allowed + 5);
    draw_status_line();
}

void chat()
{
    if (!in_chat)  // not a chat within the chat
        chat_mode();
}

void toggle_help()
{
    status_help = int16_t(!status_help);
    draw_status_line();
}
}  // namespace

void sysop_quit() { door_end("the sysop's F9"); }

// In the order the bar draws them.
const SysopKey sysop_keys[] = {
    {extended_key(SCAN_HOME), SHOWN_WITH_INFORMATION, SCR_BAR_BOTTOM, 33, toggle_help, "[HOME] For Help"},
    {extended_key(SCAN_F6), SHOWN_IN_KEY_HELP, SCR_BAR_TOP, 2, take_five, "[F6] Take 5 Minutes"},
    {extended_key(SCAN_ALT_D), SHOWN_IN_KEY_HELP, SCR_BAR_TOP, 30, dos_shell, "[ALT]+[D] Drop To DOS"},
    {KEY_F9, SHOWN_IN_KEY_HELP, SCR_BAR_TOP, 65, sysop_quit, "[F9] Quit Door"},
    {extended_key(SCAN_F7), SHOWN_IN_KEY_HELP, SCR_BAR_BOTTOM, 2, give_five, "[F7] Give 5 Minutes"},
    {extended_key(SCAN_F10), SHOWN_IN_KEY_HELP, SCR_BAR_BOTTOM, 30, chat, "[F10] Chat Mode"},
    {KEY_ESCAPE, SHOWN_IN_CHAT_HELP, SCR_BAR_BOTTOM, 65, nullptr, "[ESC] Ends Chat"},  // the chat's own
};
const int sysop_key_count = int(sizeof sysop_keys / sizeof sysop_keys[0]);

int16_t sysop_key()
{
    const int16_t key = scr_get_key();
    for (const SysopKey& k : sysop_keys) {
        if (k.key == key && k.action) {
            k.action();
            return 0;
        }
    }
    return key;
}
