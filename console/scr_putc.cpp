// One character painted or carried out at the cursor, inside rows 1-23.
#include "console/screen.h"
#include "platform/ansi_bytes.h"

namespace {
// A glyph written through the display's timing, or in the last column (on
// at the start of the next row, scrolling at the bottom). Out of line, so
// that the usual glyph needs no registers kept across a call.
[[gnu::noinline]] void glyph_slow(int16_t ch, int16_t row, int16_t col, int16_t attr)
{
    scr_put_cell(row, col, ch, attr);
    if (col == SCR_COLS) {
        scr_putc(13);
        scr_putc(10);
    } else {
        scr_set_cursor(row, int16_t(col + 1));
    }
}
}  // namespace

int16_t scr_putc(int16_t ch)
{
    int16_t row, col;
    scr_get_cursor(&row, &col);
    if (ch < 0 || ch > 0xFF || !scr_is_control(uint8_t(ch))) {
        const int16_t attr = int16_t(screen.bg_color * 16 + screen.fg_color);
        if (!screen.snow_free || col == SCR_COLS) [[unlikely]] {
            glyph_slow(ch, row, col, attr);
        } else {
            scr_put_cell(row, col, ch, attr);
            scr_set_cursor(row, int16_t(col + 1));
        }
        return ch;
    }
    switch (ch) {
    case 8:  // backspace: never erases
        if (col > 1)
            scr_set_cursor(row, int16_t(col - 1));
        else if (row > 1)
            scr_set_cursor(int16_t(row - 1), SCR_COLS);
        break;
    case 10:  // line feed: the column stays
        if (row == SCR_WINDOW_BOTTOM) {
            scr_move(2, 1, SCR_WINDOW_BOTTOM, SCR_COLS, 1, 1);
            scr_fill(SCR_WINDOW_BOTTOM, 1, SCR_WINDOW_BOTTOM, SCR_COLS, ' ', SCR_BLANK_ATTR);
        } else {
            scr_set_cursor(int16_t(row + 1), col);
        }
        break;
    default:  // 13, carriage return
        scr_set_cursor(row, 1);
    }
    return ch;
}
