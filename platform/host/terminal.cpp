// The door's terminal through ncursesw.
//
// Sections, in this order; keep it:
//   1. state and the take-over / give-back
//   2. painting the text buffer
//   3. keys as BIOS codes
//   4. console text, hand-over to a program, bell
//   5. the screen and keyboard as the BIOS sees them
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <langinfo.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/common/cp437.h"
#include "platform/common/printable.h"
#include "platform/host/console_out.h"
#include "platform/host/keymap.h"
#include "platform/host/link.h"
#include "platform/host/own_line.h"
#include "platform/host/signals.h"
#include "platform/host/terminal.h"
#include "platform/host/uart.h"
#include "platform/host/wake.h"
#include "platform/host/watch.h"

namespace host {
namespace {

// ---- 1. state and the take-over / give-back ------------------------------

enum class Term { NotYet, Active, Released, None };
constexpr int TEXT_ROWS = 25, TEXT_COLS = 80;
constexpr int MIN_ROWS = 24;  // rows 2-25: the mirror's top row goes out of view, never the bar

volatile Term state = Term::NotYet;
bool set_up = false;
// Blank in light grey from the start, as a BIOS leaves the screen: the
// door may write before anything is set up.
struct TextBuffer {
    uint8_t cells[4000];
};
constexpr TextBuffer blank_text()
{
    TextBuffer t{};
    for (int i = 0; i < 4000; i += 2) {
        t.cells[i] = ' ';
        t.cells[i + 1] = 7;
    }
    return t;
}
TextBuffer colour_text = blank_text(), mono_text = blank_text();
uint8_t* const colour_buf = colour_text.cells;
uint8_t* const mono_buf = mono_text.cells;
uint8_t shown[4000];  // what the terminal shows of colour_buf
bool shown_valid = false;
pc::Cursor cursor;
bool cursor_shown_hidden = false;
int64_t last_paint_ms = 0;
std::string held_console;
std::deque<uint16_t>& keys = pc::key_buffer;
uint64_t keys_typed = 0, keys_seen = 0;
SCREEN* scr = nullptr;
termios saved_tio;
bool have_tio = false;
bool colours16 = false;
bool colours8 = false;
bool console_checked = false, console_usable = false;
bool callers_terminal = false;  // the door's terminal is the caller's line
int small_rows = 0, small_cols = 0;  // the size the too-small notice was drawn for
// The sysop's terminal: the door's own, or the one KELVANE_CONSOLE names.
int tty_in = STDIN_FILENO, tty_out = STDOUT_FILENO;
FILE* tty_in_file = stdin;
FILE* tty_out_file = stdout;
bool tty_named = false;
// What gives the terminal back after a crash, written from a signal handler.
char restore_seq[256];
size_t restore_len = 0;

int64_t now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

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

void give_back()
{
    if (state == Term::Active) {
        endwin();
        delscreen(scr);
        scr = nullptr;
    }
    if (state != Term::None)
        state = Term::Released;
    if (!held_console.empty()) {
        console_out(held_console);
        held_console.clear();
    }
}

// Why the terminal cannot show the door's screen; empty when it can.
std::string console_problem(const char* named)
{
    const char* term = getenv("TERM");
    if (named) {
        if (!isatty(tty_out))
            return "KELVANE_CONSOLE=" + printable(named) + " is not a terminal";
    } else if (!isatty(STDOUT_FILENO)) {
        return "standard output is not a terminal";
    } else if (!isatty(STDIN_FILENO)) {
        return "standard input is not a terminal";
    }
    if (!term || !*term)
        return "TERM is not set";
    int err = 0;
    if (setupterm(term, tty_out, &err) != OK)
        return err == 1 ? "TERM=" + printable(term) + " cannot address the cursor"
                        : "the terminal type TERM=" + printable(term) + " is unknown";
    const char* cup = tigetstr("cup");
    const bool addressable = cup && cup != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    return addressable ? "" : "TERM=" + printable(term) + " cannot address the cursor";
}

// Opens the terminal KELVANE_CONSOLE names: why it cannot be, or empty.
std::string open_named(const char* named)
{
    const int fd = open(named, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return "cannot open KELVANE_CONSOLE=" + printable(named) + ": " + strerror(errno);
    if (line_fd_is_callers(fd)) {
        close(fd);
        return "KELVANE_CONSOLE=" + printable(named) + " is the caller's line";
    }
    tty_in = tty_out = fd;
    tty_in_file = tty_out_file = fdopen(fd, "r+");
    tty_named = true;
    if (tty_in_file)
        return "";
    close(fd);
    return "cannot open KELVANE_CONSOLE=" + printable(named) + ": " + strerror(errno);
}

// A named console refused: the door's own terminal again, which is not
// the sysop's screen now either.
void close_named()
{
    if (!tty_named)
        return;
    if (tty_in_file)
        fclose(tty_in_file);
    tty_in = STDIN_FILENO;
    tty_out = STDOUT_FILENO;
    tty_in_file = stdin;
    tty_out_file = stdout;
    tty_named = false;
}

// Once: a door started with no terminal at all (by a BBS daemon), or whose
// terminal is the caller's, keeps its screen in memory without a word
// unless KELVANE_CONSOLE names one; a terminal that cannot show it is told.
// A named console serves with the caller on any line, the door's own
// terminal included.
bool check_console()
{
    const char* named = getenv("KELVANE_CONSOLE");
    if (named && !*named)
        named = nullptr;
    if (callers_terminal && !named)
        return console_usable = false;  // the caller's: never the sysop's screen
    if (console_checked)
        return console_usable;
    console_checked = true;
    if (!named && (term_caller_on_stdio() || (!isatty(STDIN_FILENO) && !isatty(STDOUT_FILENO))))
        return console_usable = false;
    std::string why = named ? open_named(named) : "";
    if (why.empty())
        why = console_problem(named);
    console_usable = why.empty();
    if (!console_usable) {
        close_named();
        console_err("kelvane: cannot show the sysop's screen: " + why + "\n");
    }
    return console_usable;
}

void add_restore(const char* seq)
{
    if (!seq || seq == reinterpret_cast<char*>(-1))
        return;
    const size_t n = strlen(seq);
    if (restore_len + n < sizeof restore_seq) {
        memcpy(restore_seq + restore_len, seq, n);
        restore_len += n;
    }
}

void take_over()
{
    pc::local_setup();  // the give-back is registered before the terminal is taken
    state = Term::None;
    if (!check_console())
        return;
    if (!setlocale(LC_ALL, "") || strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        setlocale(LC_CTYPE, "C.UTF-8");  // the glyphs need a UTF-8 locale
    have_tio = tcgetattr(tty_in, &saved_tio) == 0;
    set_escdelay(25);
    scr = newterm(nullptr, tty_out_file, tty_in_file);
    if (!scr)
        return;
    state = Term::Active;
    // As endwin would: attributes, cursor, keypad mode, alternate screen.
    for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"})
        add_restore(tigetstr(cap));
    add_restore("\r\n");
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    for (int i = 0; i < extra_sequence_count; i++)
        define_key(extra_sequences[i].bytes, extra_sequences[i].curses_key);
    init_colours();
    shown_valid = false;
}

// ---- 2. painting the text buffer ------------------------------------------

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

// Async-signal-safe: only writes of what take_over prepared.
void term_crash_restore()
{
    if (state != Term::Active)
        return;
    if (write(tty_out, restore_seq, restore_len) < 0) {
        // the terminal is gone: nothing to give back
    }
    if (have_tio)
        tcsetattr(tty_in, TCSANOW, &saved_tio);
}

void term_is_callers()
{
    callers_terminal = true;
    signals_hup_is_carrier();
}

void term_paint()
{
    if (state == Term::NotYet) {
        static const uint8_t blank[2] = {' ', 7};
        for (int i = 0; i < 4000; i += 2) {
            if (memcmp(colour_buf + i, blank, 2) != 0) {
                take_over();  // written to: the first screen write
                break;
            }
        }
    }
    if (state != Term::Active)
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
        shown_valid = false;
    }
    // On 24 rows the bar keeps both its rows; the mirror's top row is out of view.
    const int top = rows < TEXT_ROWS ? TEXT_ROWS - rows : 0;
    for (int r = top; r < TEXT_ROWS; r++) {
        for (int c = 0; c < TEXT_COLS; c++) {
            const int i = r * 160 + c * 2;
            if (shown_valid && shown[i] == colour_buf[i] && shown[i + 1] == colour_buf[i + 1])
                continue;
            paint_cell(r - top, c, colour_buf[i], colour_buf[i + 1]);
        }
    }
    memcpy(shown, colour_buf, sizeof shown);
    shown_valid = true;
    const bool hidden = cursor.start & 0x20;
    if (hidden != cursor_shown_hidden)
        curs_set(hidden ? 0 : 1);
    cursor_shown_hidden = hidden;
    wmove(stdscr, cursor.row > top ? cursor.row - top : 0, cursor.col < TEXT_COLS ? cursor.col : TEXT_COLS - 1);
    wrefresh(stdscr);
    last_paint_ms = now_ms();
}

// ---- 3. keys as BIOS codes -------------------------------------------------

namespace {
// Typed: false, and the key not taken, when the buffer is full.
bool typed(uint16_t code)
{
    if (!code)
        return true;
    if (keys.size() >= pc::KEY_BUFFER)
        return false;
    keys.push_back(code);
    keys_typed++;
    return true;
}

// Keys are taken in while the keyboard has room; the rest of a burst (a
// paste, however long) waits in the terminal and comes in, in order, as
// the door reads what it holds.
void pump_keys()
{
    watch_pump();
    if (state == Term::NotYet)
        take_over();
    if (state != Term::Active)
        return;
    while (keys.size() < pc::KEY_BUFFER) {
        wint_t wc;
        const int r = wget_wch(stdscr, &wc);
        if (r == ERR)
            return;
        if (r == KEY_CODE_YES) {
            if (wc == KEY_RESIZE) {
                werase(stdscr);  // the bar may have moved up or down a row
                shown_valid = false;
                small_rows = small_cols = 0;
            } else {
                typed(key_from_curses(int(wc)));
            }
            continue;
        }
        if (wc == 27) {  // Alt-x arrives as ESC x within the escape delay
            wint_t next;
            const int got = wget_wch(stdscr, &next);
            if (got == OK) {
                if (const uint16_t code = key_from_alt(next)) {
                    typed(code);
                    continue;
                }
                unget_wch(next);  // a key of its own after the Escape
            } else if (got == KEY_CODE_YES) {
                ungetch(int(next));
            }
        }
        typed(key_from_char(wc));
    }
}
}  // namespace

bool term_key_news()
{
    pc::local_setup();
    pump_keys();
    const bool news = keys_typed != keys_seen;
    keys_seen = keys_typed;
    return news;
}

bool term_key_typed(uint16_t code)
{
    pc::local_setup();
    return typed(code);
}

namespace {
bool keyboard_gone = false;
}

// Not while the keyboard is full: what waits there is taken as it empties.
int term_key_fd() { return state == Term::Active && !keyboard_gone && term_key_room() ? tty_in : -1; }

bool term_key_room() { return keys.size() < pc::KEY_BUFFER; }

int term_tty() { return tty_in; }

// A terminal of the sysop's choosing that goes away (the second session
// logged out) leaves the caller's session alone; the door's own ends it.
void term_keyboard_gone()
{
    keyboard_gone = true;
    if (!tty_named) {
        terminal_hung_up();
        return;
    }
    if (state == Term::Active) {
        endwin();
        delscreen(scr);
        scr = nullptr;
    }
    state = Term::None;
}

bool term_caller_on_stdio()
{
    if (callers_terminal)
        return true;
    // Every line the sysop named, so that each is noted as the caller's.
    static const bool on_stdio = [] {
        bool own = false;
        for (int com = 1; com <= 4; com++) {
            const LinkName n = link_name(com);
            own = (n.named && link_names_doors_own(n)) || own;
        }
        return own;
    }();
    return on_stdio;
}

// ---- 4. console text, hand-over to a program, bell ------------------------

static void console_put(const std::string& utf8);

// The door speaks CP437 ("\xfe" is its bullet); the console speaks UTF-8.
void term_console_write(const char* text, unsigned long len)
{
    const std::string utf8 = cp437_text_utf8(text, len);
    watch_console(text, len);
    console_put(utf8);
}

void term_console_glyphs(const char* text, unsigned long len)
{
    std::string utf8;
    for (unsigned long i = 0; i < len; i++) {
        const auto ch = static_cast<unsigned char>(text[i]);
        char buf[3];
        utf8.append(buf, size_t(ch == '\n' || ch == '\a' ? cp437_to_utf8(ch, buf) : cp437_glyph_to_utf8(ch, buf)));
    }
    console_put(utf8);
}

static void console_put(const std::string& utf8)
{
    if (state == Term::Active) {
        held_console += utf8;
        return;
    }
    // The caller's last bytes go before the ending's words, wherever
    // those go.
    if (ending_left_ms() >= 0)
        uart_drain();
    console_out(utf8);
}

bool term_suspend()
{
    if (state != Term::Active)
        return false;
    term_paint();  // the screen as the door left it for the program
    def_prog_mode();
    endwin();
    if (!held_console.empty()) {
        console_out(held_console);
        held_console.clear();
    }
    return true;
}

// Modes a program may leave behind (killed, or careless) that taking the
// terminal back does not reset: the G0 character set, origin mode,
// autowrap, the three kinds of mouse report, bracketed paste.
constexpr char sane_modes[] = "\033(B\017\033[?6l\033[?7h\033[?1000l\033[?1002l\033[?1003l\033[?2004l";

void term_resume()
{
    if (state != Term::Active)
        return;
    reset_prog_mode();  // raw again, whatever the program left
    // Back on the door's own screen before the modes are reset: resetting
    // origin mode homes the cursor, which on the sysop's screen would be
    // kept for the door's exit.
    wrefresh(stdscr);
    if (write(tty_out, sane_modes, sizeof sane_modes - 1) < 0) {
    }
    // Whatever the program did to the cursor, the second call is sent.
    const bool hidden = cursor.start & 0x20;
    curs_set(hidden ? 1 : 0);
    curs_set(hidden ? 0 : 1);
    cursor_shown_hidden = hidden;
    clearok(stdscr, TRUE);
    shown_valid = false;  // all of it at the next paint
}

void term_bell()
{
    if (state == Term::Active)
        beep();
}

}  // namespace host

using namespace host;

// ---- 5. the screen and keyboard as the BIOS sees them ---------------------

void pc::local_setup()
{
    if (set_up)
        return;
    set_up = true;
    atexit(give_back);
    signals_setup();
    wake_fd();
}

// Read and written for every character: the set-up waits for the take-over.
uint8_t* pc::local_text(uint16_t segment) { return segment == 0xB000 ? mono_buf : colour_buf; }

pc::Cursor& pc::local_cursor() { return cursor; }

void pc::local_touched()
{
    watch_screen();
    if (state == Term::NotYet)
        take_over();
    if (state == Term::Active && now_ms() - last_paint_ms >= 50)
        term_paint();
}

void pc::local_keys_in() { pump_keys(); }

bool pc::local_present()
{
    local_setup();
    return check_console();
}
