// The hardware cursor of page 0: the only record of the position.
#include "console/screen.h"
#include "platform/bios.h"

namespace {
constexpr uint8_t CURSOR_HIDDEN = 0x20;
}

void scr_save_cursor_shape()
{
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

int16_t scr_get_row()
{
    uint8_t row, col, start, end;
    bios_get_cursor(&row, &col, &start, &end);
    return int16_t(row + 1);
}

int16_t scr_get_col()
{
    uint8_t row, col, start, end;
    bios_get_cursor(&row, &col, &start, &end);
    return int16_t(col + 1);
}
