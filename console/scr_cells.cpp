// Cell writes and rectangle copies straight into the text buffer.
#include <cstring>

#include "console/screen.h"
#include "platform/bios.h"

namespace {
// The segment is read from screen on each call, so a switch to SEG_MONO in scr_init holds for the
// next write.
uint8_t* video() { return bios_text_buffer(screen.video_segment); }

// A bulk operation blanks a CGA once for the whole rectangle.
struct BulkTiming {
    // The display stays dark until the destructor runs at the end of the caller's scope, after the
    // last copy. Don't nest two of these: the inner one would light the display while the outer is
    // still copying.
    BulkTiming() { if (!screen.snow_free) scr_video_off(); }
    ~BulkTiming() { if (!screen.snow_free) scr_video_on(); }
};
}  // namespace

void scr_fill(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t ch, int16_t attr)
{
    BulkTiming timing;
    uint8_t* row = video() + scr_cell_offset(top, left);
    for (int r = top; r <= bottom; r++, row += SCR_ROW_BYTES) {
        // Both edges are inclusive: columns 1 to 80 give c = 0 to 79. A bottom above top writes
        // nothing.
        for (int c = 0; c <= right - left; c++) {
            row[c * 2] = uint8_t(ch);
            row[c * 2 + 1] = uint8_t(attr);
        }
    }
}

void scr_clear_all()
{
    // Goes down to SCR_ROWS, so the status bar is blanked too.
    scr_fill(1, 1, SCR_ROWS, SCR_COLS, ' ', SCR_BLANK_ATTR);
    scr_set_cursor(1, 1);
}

void scr_put_cell(int16_t row, int16_t col, int16_t ch, int16_t attr)
{
    uint8_t* cell = video() + scr_cell_offset(row, col);
    const uint8_t word[2] = {uint8_t(ch), uint8_t(attr)};
    if (screen.snow_free) {
        cell[0] = word[0];
        cell[1] = word[1];
    } else {
        scr_timed_write(cell, word, 2);
    }
}

// Rows are packed without gaps, so buffer needs rows * width bytes: columns 1 to 79 of one row
// take 158. scr_restore must be given a rectangle of the same size.
void scr_save(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t* buffer)
{
    BulkTiming timing;
    const int width = (right - left + 1) * 2;
    const uint8_t* row = video() + scr_cell_offset(top, left);
    for (int r = top; r <= bottom; r++, row += SCR_ROW_BYTES, buffer += width)
        memcpy(buffer, row, size_t(width));
}

void scr_restore(int16_t top, int16_t left, int16_t bottom, int16_t right, const uint8_t* buffer)
{
    BulkTiming timing;
    const int width = (right - left + 1) * 2;
    uint8_t* row = video() + scr_cell_offset(top, left);
    for (int r = top; r <= bottom; r++, row += SCR_ROW_BYTES, buffer += width)
        memcpy(row, buffer, size_t(width));
}

// Overlap is safe: a destination at or before the source copies forwards,
// one after it copies backwards from the bottom-right cell.
void scr_move(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t dest_row, int16_t dest_col)
{
    BulkTiming timing;
    const int rows = bottom - top + 1;
    const int width = (right - left + 1) * 2;
    uint8_t* buf = video();
    const int src = scr_cell_offset(top, left);
    const int dst = scr_cell_offset(dest_row, dest_col);
    // Scrolling rows 2-23 up to row 1 gives src 160 and dst 0: each row is read before the next
    // one overwrites it.
    if (dst <= src) {
        for (int r = 0; r < rows; r++)
            memmove(buf + dst + r * SCR_ROW_BYTES, buf + src + r * SCR_ROW_BYTES, size_t(width));
    } else {
        for (int r = rows - 1; r >= 0; r--)
            memmove(buf + dst + r * SCR_ROW_BYTES, buf + src + r * SCR_ROW_BYTES, size_t(width));
    }
}

// Attributes and cursor stay as they are. Text past column 80 runs on into the next row.
void scr_put_string(int16_t row, int16_t col, const char* text)
{
    uint8_t* cell = video() + scr_cell_offset(row, col);
    for (const char* p = text; *p; p++, cell += 2) {
        const uint8_t ch = uint8_t(*p);
        if (screen.snow_free)
            cell[0] = ch;
        else
            scr_timed_write(cell, &ch, 1);
    }
}
