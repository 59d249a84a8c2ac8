// The door's terminal through ncursesw.
//
// Sections, in this order; keep it:
//   1. state and the take-over / give-back
//   2. painting the text buffer
//   3. keys as BIOS codes
//   4. console text, hand-over to a program, bell
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <langinfo.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/common/cp437.h"
#include "platform/host/terminal.h"
#include "platform/host/wake.h"

namespace host {
namespace {

// ---- 1. state and the take-over / give-back ------------------------------

enum class Term { NotYet, Active, Released, None };

Term state = Term::NotYet;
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
Cursor cursor;
bool cursor_shown_hidden = false;
int64_t last_paint_ms = 0;
std::string held_console;
std::deque<uint16_t> keys;
SCREEN* scr = nullptr;
termios saved_tio;
bool have_tio = false;
bool colours16 = false;
bool colours8 = false;
const char* exit_ca = nullptr;  // leaves the alternate screen, for a crash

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
        if (write(STDOUT_FILENO, held_console.data(), held_console.size()) < 0) {
            // the console is gone: nothing left to tell
        }
        held_console.clear();
    }
}

// A crash must not leave the sysop's terminal raw and on the alternate screen.
void crash_handler(int sig)
{
    if (state == Term::Active) {
        if (exit_ca && write(STDOUT_FILENO, exit_ca, strlen(exit_ca)) < 0) {
        }
        static const char reset[] = "\033[0m\033[?25h\r\n";
        if (write(STDOUT_FILENO, reset, sizeof reset - 1) < 0) {
        }
        if (have_tio)
            tcsetattr(STDIN_FILENO, TCSANOW, &saved_tio);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void take_over()
{
    term_setup();  // the give-back is registered before the terminal is taken
    state = Term::None;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return;
    if (!setlocale(LC_ALL, "") || strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        setlocale(LC_CTYPE, "C.UTF-8");  // the glyphs need a UTF-8 locale
    have_tio = tcgetattr(STDIN_FILENO, &saved_tio) == 0;
    set_escdelay(25);
    scr = newterm(nullptr, stdout, stdin);
    if (!scr)
        return;
    state = Term::Active;
    exit_ca = tigetstr("rmcup");
    if (exit_ca == reinterpret_cast<char*>(-1))
        exit_ca = nullptr;
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    define_key("\033[1~", KEY_HOME);
    define_key("\033[4~", KEY_END);
    init_colours();
    shown_valid = false;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        signal(sig, crash_handler);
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
    } else if (fg & 8) {
        a |= A_BOLD;
    }
    wchar_t wc[2] = {wchar_t(cp437_unicode[ch]), 0};
    cchar_t cc;
    setcchar(&cc, wc, a, pair, nullptr);
    mvwadd_wch(stdscr, row, col, &cc);
}

}  // namespace

void term_setup()
{
    if (set_up)
        return;
    set_up = true;
    atexit(give_back);
    struct sigaction sa = {};
    sa.sa_handler = note_signal;
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
        sigaction(sig, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a console gone away must not end the door mid-session
    wake_fd();
}

// Read and written for every character: the set-up waits for the take-over.
uint8_t* term_text(uint16_t segment) { return segment == 0xB000 ? mono_buf : colour_buf; }

Cursor& term_cursor() { return cursor; }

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
    for (int r = 0; r < 25 && r < rows; r++) {
        for (int c = 0; c < 80 && c < cols; c++) {
            const int i = r * 160 + c * 2;
            if (shown_valid && shown[i] == colour_buf[i] && shown[i + 1] == colour_buf[i + 1])
                continue;
            paint_cell(r, c, colour_buf[i], colour_buf[i + 1]);
        }
    }
    memcpy(shown, colour_buf, sizeof shown);
    shown_valid = true;
    const bool hidden = cursor.start & 0x20;
    if (hidden != cursor_shown_hidden)
        curs_set(hidden ? 0 : 1);
    cursor_shown_hidden = hidden;
    wmove(stdscr, cursor.row < rows ? cursor.row : rows - 1, cursor.col < cols ? cursor.col : cols - 1);
    wrefresh(stdscr);
    last_paint_ms = now_ms();
}

void term_touched()
{
    if (state == Term::NotYet)
        take_over();
    if (state == Term::Active && now_ms() - last_paint_ms >= 50)
        term_paint();
}

// ---- 3. keys as BIOS codes -------------------------------------------------

namespace {
// Scan codes of the letter and digit keys, for Alt combinations.
uint8_t scan_of(int ch)
{
    static const char* rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2C};
    if (ch >= 'A' && ch <= 'Z')
        ch += 'a' - 'A';
    for (int r = 0; r < 4; r++)
        if (const char* p = strchr(rows[r], ch); p && ch)
            return uint8_t(first[r] + (p - rows[r]));
    return 0;
}

uint16_t function_key(int k)
{
    if (k >= KEY_F(1) && k <= KEY_F(10))
        return uint16_t((0x3B + k - KEY_F(1)) << 8);
    switch (k) {
    case KEY_F(11): return 0x8500;
    case KEY_F(12): return 0x8600;
    case KEY_HOME: return 0x4700;
    case KEY_UP: return 0x4800;
    case KEY_PPAGE: return 0x4900;
    case KEY_LEFT: return 0x4B00;
    case KEY_RIGHT: return 0x4D00;
    case KEY_END: return 0x4F00;
    case KEY_DOWN: return 0x5000;
    case KEY_NPAGE: return 0x5100;
    case KEY_IC: return 0x5200;
    case KEY_DC: return 0x5300;
    case KEY_BACKSPACE: return 0x0E08;
    case KEY_ENTER: return 0x1C0D;
    default: return 0;
    }
}

uint16_t char_key(wint_t wc)
{
    switch (wc) {
    case 13:
    case 10: return 0x1C0D;
    case 8:
    case 127: return 0x0E08;
    case 9: return 0x0F09;
    case 27: return 0x011B;
    default: break;
    }
    if (wc < 128)
        return uint16_t((scan_of(int(wc)) << 8) | wc);
    const unsigned char ch = cp437_from_unicode(char32_t(wc));  // a typed é is 0x82
    return ch == '?' ? 0 : ch;
}

void pump_keys()
{
    if (state == Term::NotYet)
        take_over();
    if (state != Term::Active)
        return;
    for (;;) {
        wint_t wc;
        const int r = wget_wch(stdscr, &wc);
        if (r == ERR)
            return;
        if (r == KEY_CODE_YES) {
            if (wc == KEY_RESIZE)
                shown_valid = false;
            else if (const uint16_t code = function_key(int(wc)))
                keys.push_back(code);
            continue;
        }
        if (wc == 27) {  // Alt-x arrives as ESC x within the escape delay
            wint_t next;
            if (wget_wch(stdscr, &next) == OK && next < 128 && scan_of(int(next))) {
                keys.push_back(uint16_t(scan_of(int(next)) << 8));
                continue;
            }
        }
        if (const uint16_t code = char_key(wc))
            keys.push_back(code);
    }
}
}  // namespace

bool term_key_waiting()
{
    term_setup();
    pump_keys();
    return !keys.empty();
}

uint16_t term_key_take()
{
    const uint16_t k = keys.front();
    keys.pop_front();
    return k;
}

namespace {
bool keyboard_gone = false;
}

int term_key_fd() { return state == Term::Active && !keyboard_gone ? STDIN_FILENO : -1; }

void term_keyboard_gone() { keyboard_gone = true; }

// ---- 4. console text, hand-over to a program, bell ------------------------

// The door speaks CP437 ("\xfe" is its bullet); the console speaks UTF-8.
void term_console_write(const char* text, unsigned long len)
{
    std::string utf8;
    for (unsigned long i = 0; i < len; i++) {
        char buf[3];
        utf8.append(buf, size_t(cp437_to_utf8(static_cast<unsigned char>(text[i]), buf)));
    }
    if (state == Term::Active) {
        held_console += utf8;
        return;
    }
    if (write(STDOUT_FILENO, utf8.data(), utf8.size()) < 0) {
        // no console to tell
    }
}

void term_suspend()
{
    if (state != Term::Active)
        return;
    def_prog_mode();
    endwin();
    if (!held_console.empty()) {
        if (write(STDOUT_FILENO, held_console.data(), held_console.size()) < 0) {
        }
        held_console.clear();
    }
}

void term_resume()
{
    if (state != Term::Active)
        return;
    reset_prog_mode();
    clearok(stdscr, TRUE);
    shown_valid = false;
    term_paint();
}

void term_bell()
{
    if (state == Term::Active)
        beep();
}

}  // namespace host
