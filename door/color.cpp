// Colour, clearing and cursor placement: ANSI sequences to both sides, and
// only for callers whose terminal takes them.
#include "console/ansi.h"
#include "door/color.h"
#include "door/output.h"
#include "door/session.h"
#include "door/status.h"
#include "serial/com.h"

char* attr_to_ansi(int attr, char* buf)
{
    char* p = buf;
    *p++ = 27;
    *p++ = '[';
    *p++ = '0';
    if (attr & 0x80) {
        *p++ = ';';
        *p++ = '5';
    }
    if (attr & 0x08) {
        *p++ = ';';
        *p++ = '1';
    }
    *p++ = ';';
    *p++ = '3';
    *p++ = PC_TO_ANSI_DIGIT[attr & 7];
    *p++ = ';';
    *p++ = '4';
    *p++ = PC_TO_ANSI_DIGIT[(attr >> 4) & 7];
    *p++ = 'm';
    *p = 0;
    return buf;
}

void ansi_local_puts(const char* s)
{
    for (; *s; s++)
        ansi_local_putc(uint8_t(*s));
}

void local_set_color(int fg, int bg)
{
    char buf[16];
    ansi_local_puts(attr_to_ansi(bg * 16 + fg, buf));
}

void door_set_color(int fg, int bg)
{
    if (!door.ansi)
        return;
    local_set_color(fg, bg);
    if (door.baud_rate) {  // straight to the port: the local side has it already
        char buf[16];
        com_send_string(attr_to_ansi(bg * 16 + fg, buf));
    }
}

void door_clear_screen()
{
    if (door.ansi)
        door_printf("\x1b[2J");
    else
        door_putc(12);
    draw_status_line();
}

void door_goto_xy(int x, int y)
{
    if (door.ansi)
        door_printf("\x1b[%d;%dH", y, x);
}
