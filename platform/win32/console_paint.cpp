// The door's console through the Win32 console API: the renderer. The
// text buffer goes to the door's screen buffer as the code page's glyphs
// in the PC's colours (which the console's attribute bits follow), the
// rows that changed in one write, with the cursor's place and shape.
#include <windows.h>

#include <cstdint>

#include "platform/common/cp437.h"
#include "platform/real_hosts/local_screen.h"
#include "platform/win32/console.h"
#include "platform/win32/console_state.h"

namespace win32 {
namespace {

using real_hosts::TEXT_COLS;

real_hosts::ShownCells shown;  // what the console shows of the colour buffer
CHAR_INFO cells[real_hosts::TEXT_CELLS];  // the same as the console takes it
real_hosts::Cursor cursor_shown;
bool cursor_shape_valid = false;
ULONGLONG last_paint_ms = 0;
SHORT rows = 25, cols = 80;  // of the door's screen that the buffer holds

void measure()
{
    CONSOLE_SCREEN_BUFFER_INFO i;
    if (!GetConsoleScreenBufferInfo(con_screen, &i))
        return;
    rows = i.dwSize.Y < 25 ? i.dwSize.Y : 25;
    cols = i.dwSize.X < 80 ? i.dwSize.X : 80;
}

// `moved`: the place is sent whether it changed or not.
void paint_cursor(bool moved)
{
    const real_hosts::Cursor& cursor = real_hosts::local_cursor();
    if (!cursor_shape_valid || cursor.start != cursor_shown.start || cursor.end != cursor_shown.end) {
        // Scan lines of eight, as a CGA cell has them: 6-7 is a quarter.
        const int start = cursor.start & 0x1F, end = cursor.end & 0x1F;
        const int lines = start > end ? 8 : end - start + 1;
        CONSOLE_CURSOR_INFO ci = {DWORD(lines >= 8 ? 100 : lines * 100 / 8), !(cursor.start & 0x20)};
        SetConsoleCursorInfo(con_screen, &ci);
        cursor_shape_valid = true;
    }
    const SHORT r = cursor.row < rows ? SHORT(cursor.row) : SHORT(rows - 1);
    const SHORT c = cursor.col < cols ? SHORT(cursor.col) : SHORT(cols - 1);
    if (moved || cursor.row != cursor_shown.row || cursor.col != cursor_shown.col)
        SetConsoleCursorPosition(con_screen, COORD{c, r});
    cursor_shown = cursor;
}

}  // namespace

// 80 x 25 where the console allows it: the window shrinks before the
// buffer may, and grows only once the buffer is there.
void con_fit()
{
    CONSOLE_SCREEN_BUFFER_INFO i;
    if (GetConsoleScreenBufferInfo(con_screen, &i)) {
        const int right = i.srWindow.Right - i.srWindow.Left, bottom = i.srWindow.Bottom - i.srWindow.Top;
        const SMALL_RECT smaller = {0, 0, SHORT(right < 79 ? right : 79), SHORT(bottom < 24 ? bottom : 24)};
        SetConsoleWindowInfo(con_screen, TRUE, &smaller);
        SetConsoleScreenBufferSize(con_screen, COORD{80, 25});
        const SMALL_RECT whole = {0, 0, 79, 24};
        SetConsoleWindowInfo(con_screen, TRUE, &whole);
    }
    measure();
}

void con_paint_forget()
{
    shown.forget();
    cursor_shape_valid = false;
}

void con_paint_resized()
{
    measure();
    shown.forget();
}

CHAR_INFO con_cell(uint8_t ch, uint8_t attr)
{
    CHAR_INFO ci;
    ci.Char.UnicodeChar = wchar_t(cp437_unicode[ch]);
    ci.Attributes = WORD(attr & 0x7F);  // bit 7 is blink on a PC, a bright background here
    return ci;
}

void con_paint()
{
    if (con_state == Con::NotYet && real_hosts::local_written())
        con_take_over();  // written to: the first screen write
    if (con_state != Con::Active)
        return;
    const bool whole = !shown.valid();
    const uint8_t* text = real_hosts::local_text(0xB800);
    const int end = rows * TEXT_COLS;
    int first = -1, last = -1;
    for (int i = shown.next_changed(0, end); i < end; i = shown.next_changed(i + 1, end)) {
        cells[i] = con_cell(text[2 * i], text[2 * i + 1]);
        if (first < 0)
            first = i / TEXT_COLS;
        last = i / TEXT_COLS;
    }
    if (first >= 0) {
        SMALL_RECT to = {0, SHORT(first), SHORT(cols - 1), SHORT(last)};
        WriteConsoleOutputW(con_screen, cells + first * TEXT_COLS, COORD{SHORT(TEXT_COLS), SHORT(last - first + 1)},
                            COORD{0, 0}, &to);
    }
    shown.painted();
    paint_cursor(whole);
    last_paint_ms = GetTickCount64();
}

void con_bell()
{
    if (con_state == Con::Active)
        MessageBeep(0xFFFFFFFF);  // the simple beep; it does not wait
}

}  // namespace win32

void win32::con_touched()
{
    if (win32::con_state == win32::Con::NotYet)
        win32::con_take_over();
    if (win32::con_state == win32::Con::Active && GetTickCount64() - win32::last_paint_ms >= 50)
        win32::con_paint();
}
