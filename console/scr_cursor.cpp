// The hardware cursor of page 0: the only record of the position.
#include "console/screen.h"
#include "platform/bios.h"

namespace {
// Reads, places and shapes the BIOS cursor, converting between its 0-based position and the
// 1-based one used elsewhere. The first hide or show captures the shape found in screen, and
// showing puts that shape back.
constexpr uint8_t CURSOR_HIDDEN = 0x20;
}

void scr_save_cursor_shape()
{
    // Captures once only: a second capture made while the cursor is hidden would record the hidden
    // shape as the one to restore.
    if (screen.cursor_start != -1 || screen.cursor_end != -1)
        return;
    uint8_t row, col, start, end;
    bios_get_cursor(&row, &col, &start, &end);
    screen.cursor_start = start;
    screen.cursor_end = end;
}

void scr_hide_cursor()
{
    scr_save_cursor_shape();
    bios_set_cursor_shape(CURSOR_HIDDEN, 0);
}

void scr_show_cursor()
{
    scr_save_cursor_shape();
    bios_set_cursor_shape(uint8_t(screen.cursor_start), uint8_t(screen.cursor_end));
}

void scr_set_cursor(int16_t row, int16_t col) { bios_set_cursor(uint8_t(row - 1), uint8_t(col - 1)); }

void scr_get_cursor(int16_t* row, int16_t* col)
{
    uint8_t r, c, start, end;
    bios_get_cursor(&r, &c, &start, &end);
    *row = int16_t(r + 1);
    *col = int16_t(c + 1);
}

int16_t scr_get_row()
{
    int16_t row, col;
    scr_get_cursor(&row, &col);
    return row;
}

int16_t scr_get_col()
{
    int16_t row, col;
    scr_get_cursor(&row, &col);
    return col;
}
