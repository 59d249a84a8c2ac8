// The door's terminal through ncursesw: the renderer. The text buffer is
// painted as CP437 glyphs in the 16 PC colours (bright as bold where the
// terminal has eight, reverse video where it has none), with blink and the
// hardware cursor; only changed cells, at the idle points and at least
// every 50 ms during long output.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <cstdint>
#include <cstdio>

#include "platform/common/cp437.h"
#include "platform/linux/mono_clock.h"
#include "platform/linux/start_up.h"
#include "platform/linux/terminal.h"
#include "platform/linux/terminal_state.h"
#include "platform/linux/watch.h"
#include "platform/real_hosts/local_screen.h"

namespace linux_host {
namespace {

using real_hosts::TEXT_COLS;
using real_hosts::TEXT_ROWS;
constexpr int MIN_ROWS = 24;  // rows 2-25: the mirror's top row goes out of view, never the bar

real_hosts::ShownCells shown;  // what the terminal shows of the colour buffer
bool cursor_shown_hidden = false;
int64_t last_paint_ms = 0;
bool colours16 = false;
bool colours8 = false;
int small_rows = 0, small_cols = 0;  // the size the too-small notice was drawn for

void init_colours()
{
    if (!has_colors() || start_color() == ERR)
        return;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    static const short pc_to_curses[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                          COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    colours16 = COLORS >= 16 && COLOR_PAIRS >= 256;
    colours8 = !colours16 && COLOR_PAIRS >= 64;
    const int n = colours16 ? 16 : 8;
    if (!colours16 && !colours8)
        return;
    for (int bg = 0; bg < 8; bg++) {
        for (int fg = 0; fg < n; fg++) {
            const int pair = bg * n + fg;
            const short cf = short(pc_to_curses[fg & 7] + (fg & 8));
            const short cb = pc_to_curses[bg];
            if (pair == 7)
                init_pair(7, COLOR_BLACK, COLOR_BLACK);  // black on black's slot
            else if (pair != 0)
                init_pair(short(pair), cf, cb);
        }
    }
}

// Pair 0 is light grey on black; black on black takes pair 7's slot.
short pair_of(int fg, int bg, int n)
{
    const int pair = bg * n + fg;
    return short(pair == 7 ? 0 : pair == 0 ? 7 : pair);
}

void paint_cell(int row, int col, uint8_t ch, uint8_t attr)
{
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    attr_t a = (attr & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (colours16) {
        pair = pair_of(fg, bg, 16);
    } else if (colours8) {
        pair = pair_of(fg & 7, bg, 8);
        if (fg & 8)
            a |= A_BOLD;
    } else {
        // No colours: a background, the status bar's above all, is set
        // apart as a monochrome adapter shows it, in reverse video.
        if (fg & 8)
            a |= A_BOLD;
        if (bg)
            a |= A_REVERSE;
    }
    wchar_t wc[2] = {wchar_t(cp437_unicode[ch]), 0};
    cchar_t cc;
    setcchar(&cc, wc, a, pair, nullptr);
    mvwadd_wch(stdscr, row, col, &cc);
}

// Smaller than the door's screen: say so, once for each size, and paint
// nothing of the screen until the terminal has grown.
void paint_too_small(int rows, int cols)
{
    if (rows == small_rows && cols == small_cols)
        return;
    small_rows = rows;
    small_cols = cols;
    werase(stdscr);
    char line[96];
    const int n = snprintf(line, sizeof line, "Terminal too small: needs %d x %d, is %d x %d", TEXT_COLS, MIN_ROWS, cols,
                           rows);
    mvwaddnstr(stdscr, rows / 2, n < cols ? (cols - n) / 2 : 0, line, cols);
    curs_set(0);
    cursor_shown_hidden = true;
    wrefresh(stdscr);
}

}  // namespace

void term_paint_start()
{
    init_colours();
    shown.forget();
}

void term_paint_resized()
{
    werase(stdscr);  // the bar may have moved up or down a row
    shown.forget();
    small_rows = small_cols = 0;
}

void term_paint_again()
{
    // Whatever the program did to the cursor, the second call is sent.
    const bool hidden = real_hosts::local_cursor().start & 0x20;
    curs_set(hidden ? 1 : 0);
    curs_set(hidden ? 0 : 1);
    cursor_shown_hidden = hidden;
    clearok(stdscr, TRUE);
    shown.forget();  // all of it at the next paint
}

void term_paint()
{
    if (term_state == Term::NotYet && real_hosts::local_written())
        term_take_over();  // written to: the first screen write
    if (term_state != Term::Active)
        return;
    int rows, cols;
    getmaxyx(stdscr, rows, cols);
    if (rows < MIN_ROWS || cols < TEXT_COLS) {
        paint_too_small(rows, cols);
        return;
    }
    if (small_rows) {  // grown back: everything again
        small_rows = small_cols = 0;
        werase(stdscr);
        shown.forget();
    }
    // On 24 rows the bar keeps both its rows; the mirror's top row is out of view.
    const int top = rows < TEXT_ROWS ? TEXT_ROWS - rows : 0;
    const uint8_t* text = real_hosts::local_text(0xB800);
    for (int i = shown.next_changed(top * TEXT_COLS, real_hosts::TEXT_CELLS); i < real_hosts::TEXT_CELLS;
         i = shown.next_changed(i + 1, real_hosts::TEXT_CELLS))
        paint_cell(i / TEXT_COLS - top, i % TEXT_COLS, text[2 * i], text[2 * i + 1]);
    shown.painted();
    const real_hosts::Cursor& cursor = real_hosts::local_cursor();
    const bool hidden = cursor.start & 0x20;
    if (hidden != cursor_shown_hidden)
        curs_set(hidden ? 0 : 1);
    cursor_shown_hidden = hidden;
    wmove(stdscr, cursor.row > top ? cursor.row - top : 0, cursor.col < TEXT_COLS ? cursor.col : TEXT_COLS - 1);
    wrefresh(stdscr);
    last_paint_ms = mono_ms(COARSE);
}

void term_bell()
{
    if (term_state == Term::Active)
        beep();
}

}  // namespace linux_host

void linux_host::term_touched()
{
    linux_host::watch_screen();
    // The locale and terminfo wait until the caller's first bytes have gone.
    if (linux_host::term_state == linux_host::Term::NotYet && linux_host::start_up_done())
        linux_host::term_take_over();
    if (linux_host::term_state == linux_host::Term::Active && linux_host::mono_ms(linux_host::COARSE) - linux_host::last_paint_ms >= 50)
        linux_host::term_paint();
}
