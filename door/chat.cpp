// The chat: every keystroke from either side goes through door_putc, so the
// local screen shows exactly what the caller sees, and the word wrap can
// read the line back from it.
#include <cstdlib>

#include "door/chat.h"
#include "door/clock.h"
#include "door/color.h"
#include "door/output.h"
#include "door/session.h"
#include "door/snapshot.h"
#include "door/status.h"
#include "door/sysop.h"
#include "platform/dos.h"
#include "platform/idle.h"
#include "serial/com.h"

uint8_t chat_screen[SCR_BYTES];
int16_t in_chat = 0;

namespace {
constexpr int32_t REFRESH = 60;  // seconds between status-bar redraws
constexpr int16_t ENTER = 13;
constexpr int16_t BACKSPACE = 8;

// A keystroke from either side, once its colour is set.
void chat_type(int16_t ch)
{
    switch (ch) {
    case ENTER:
        door_printf("\n\n");
        break;
    case ' ':
        door_putc(' ');
        break;
    case BACKSPACE:
        if (scr_get_col() != 1)
            door_printf("\b \b");
        break;
    default:
        chat_putc_wrap(ch);
    }
}
}  // namespace

void chat_putc_wrap(int16_t ch)
{
    if (scr_get_col() == SCR_COLS) {  // ch would take the last column
        uint8_t line[(SCR_COLS - 1) * 2];
        scr_save(scr_get_row(), 1, scr_get_row(), SCR_COLS - 1, line);
        int16_t brk = 0;  // column 1 never breaks a line
        for (int16_t col = SCR_COLS - 1; col >= 2 && !brk; col--)
            if (line[(col - 1) * 2] == ' ')
                brk = col;
        if (brk) {  // the unfinished word moves to a new line
            for (int i = brk; i < SCR_COLS - 1; i++)
                door_printf("\b \b");
            door_printf(" \n");
            for (int16_t col = int16_t(brk + 1); col <= SCR_COLS - 1; col++)
                door_putc(line[(col - 1) * 2]);
        }
    }
    door_putc(ch);
}

// Each pass takes at most one key from each side. A pass with neither waits
// in platform_idle, so a quiet chat costs no processor time; a busy one goes
// straight on, for the ring may hold more than one wake-up's worth.
void chat_mode()
{
    in_chat = 1;
    int32_t last_redraw = door_seconds_now();
    const ScreenMark mark = door_mark_screen(chat_screen);
    door_set_color(13, 0);
    door_printf("\nChat mode entered..........\n\n");
    for (;;) {
        if (door.baud_rate && !com_carrier())
            exit(0);  // the exit handler reports it
        if (door_seconds_between(last_redraw, door_seconds_now()) > REFRESH) {
            draw_status_line();
            last_redraw = door_seconds_now();
        }
        status_note_expire();
        bool typed = false;
        if (scr_key_ready()) {
            typed = true;
            door_set_color(15, 0);
            const int16_t key = sysop_key();
            if (key == KEY_ESCAPE)
                break;
            if (key)  // 0: a sysop key, carried out
                chat_type(key);
        }
        if (door.baud_rate && com_char_ready()) {
            typed = true;
            door_set_color(11, 0);
            chat_type(com_getc());  // Escape and NUL too: only the sysop ends the chat
        }
        if (!typed)
            platform_idle();
    }
    in_chat = 0;
    door_set_color(13, 0);
    door_printf("\nChat mode ended..........\n");
    dos_delay(1000);
    door_rebuild_screen(chat_screen, mark);
}
