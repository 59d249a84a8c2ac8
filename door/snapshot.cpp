// The screen's copy and the rebuild from it.
#include "console/screen.h"
#include "door/color.h"
#include "door/output.h"
#include "door/session.h"
#include "door/snapshot.h"
#include "platform/ports.h"

ScreenMark door_mark_screen(uint8_t* screen_copy)
{
    ScreenMark mark;
    mark.fg = screen.fg_color;
    mark.bg = screen.bg_color;
    mark.col = scr_get_col();
    mark.row = scr_get_row();
    scr_save(1, 1, SCR_ROWS, SCR_COLS, screen_copy);
    return mark;
}

// Row 23 stops at column 78: a character in column 80 would scroll both
// screens. A terminal that may wrap as xterm does (late, or not at all) is
// told where each row starts.
void repaint_remote(const uint8_t* screen_copy)
{
    int attr = 0;
    const bool place_rows = door.ansi && port_link_places_rows(door.com_port);
    for (int16_t row = 1; row <= SCR_WINDOW_BOTTOM; row++) {
        const int16_t last = row == SCR_WINDOW_BOTTOM ? SCR_COLS - 2 : SCR_COLS;
        if (place_rows)
            door_goto_xy(1, row);
        for (int16_t col = 1; col <= last; col++) {
            const uint8_t* cell = screen_copy + scr_cell_offset(row, col);
            if (door.ansi && cell[1] != attr) {
                attr = cell[1];
                char buf[16];
                door_printf("%s", attr_to_ansi(attr, buf));
            }
            door_putc(cell[0]);
        }
    }
}

void door_rebuild_screen(const uint8_t* screen_copy, const ScreenMark& mark)
{
    door_clear_screen();
    repaint_remote(screen_copy);
    door_set_color(mark.fg, mark.bg);
    door_printf(" \b");
    door_goto_xy(mark.col, mark.row);
}
