// The door's console through the Win32 console API.
//
// Sections, in this order; keep it:
//   1. state, the take-over and the give-back, the control handler
//   2. painting the text buffer
//   3. keys as BIOS codes
//   4. console text and lines, hand-over to a program, bell
//   5. the screen and keyboard as the BIOS sees them
//
// The door paints on a screen buffer of its own, made active at the
// take-over: the sysop's own buffer, its colours, cursor and contents stay
// as they were, and making it active again gives the console back.
#include "platform/win32/console.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/common/cp437.h"
#include "platform/win32/keymap.h"
#include "platform/win32/wake.h"

namespace win32 {
namespace {

// ---- 1. state, the take-over and the give-back, the control handler --------

enum class Con { NotYet, Active, Released, None };

// Raw keys: Ctrl-C is a key, no echo, no line editing, and no quick-edit
// selection that would stop the door's output while the sysop's mouse
// holds it.
constexpr DWORD RAW_INPUT = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;

Con state = Con::NotYet;
bool set_up = false;
uint8_t colour_buf[4000], mono_buf[4000];
uint8_t shown[4000];  // what the console shows of colour_buf
bool shown_valid = false;
pc::Cursor cursor;
pc::Cursor cursor_shown;
bool cursor_shape_valid = false;
ULONGLONG last_paint_ms = 0;
std::string held_console;
std::deque<uint16_t>& keys = pc::key_buffer;
bool keyboard_gone = false;
HANDLE in = nullptr, out = nullptr;  // the sysop's own: standard input and output
HANDLE screen = nullptr;             // the door's screen buffer
DWORD saved_in_mode = 0;
SHORT rows = 25, cols = 80;          // of the door's screen that the buffer holds
std::atomic<bool> handed_over{false};

void measure()
{
    CONSOLE_SCREEN_BUFFER_INFO i;
    if (!GetConsoleScreenBufferInfo(screen, &i))
        return;
    rows = i.dwSize.Y < 25 ? i.dwSize.Y : 25;
    cols = i.dwSize.X < 80 ? i.dwSize.X : 80;
}

// 80 x 25 where the console allows it: the window shrinks before the
// buffer may, and grows only once the buffer is there.
void fit()
{
    CONSOLE_SCREEN_BUFFER_INFO i;
    if (GetConsoleScreenBufferInfo(screen, &i)) {
        const int right = i.srWindow.Right - i.srWindow.Left, bottom = i.srWindow.Bottom - i.srWindow.Top;
        const SMALL_RECT smaller = {0, 0, SHORT(right < 79 ? right : 79), SHORT(bottom < 24 ? bottom : 24)};
        SetConsoleWindowInfo(screen, TRUE, &smaller);
        SetConsoleScreenBufferSize(screen, COORD{80, 25});
        const SMALL_RECT whole = {0, 0, 79, 24};
        SetConsoleWindowInfo(screen, TRUE, &whole);
    }
    measure();
}

void give_back_screen()
{
    SetConsoleActiveScreenBuffer(out);
    SetConsoleMode(in, saved_in_mode);
}

void emit(const char* text, size_t len);

void give_back()
{
    if (state == Con::Active) {
        give_back_screen();
        CloseHandle(screen);
        screen = nullptr;
    }
    if (state != Con::None)
        state = Con::Released;
    if (!held_console.empty()) {
        emit(held_console.data(), held_console.size());
        held_console.clear();
    }
}

// A crash must not leave the sysop's console raw and on the door's screen.
LONG WINAPI on_crash(EXCEPTION_POINTERS*)
{
    if (state == Con::Active)
        give_back_screen();
    return EXCEPTION_CONTINUE_SEARCH;
}

// Runs on a thread of its own. A closing console ends the process once
// this returns, so it waits: the door's exit, which ends this thread too.
BOOL WINAPI on_control(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (!handed_over)  // a program's own keys while it has the console
            note_quit(128 + 2);  // as SIGINT
        return TRUE;
    case CTRL_CLOSE_EVENT:
        note_quit(128 + 1);  // as SIGHUP
        break;
    default:  // logoff, shutdown
        note_quit(128 + 15);  // as SIGTERM
        break;
    }
    Sleep(INFINITE);
    return TRUE;
}

void take_over()
{
    state = Con::None;
    in = GetStdHandle(STD_INPUT_HANDLE);
    out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD out_mode;
    if (!GetConsoleMode(in, &saved_in_mode) || !GetConsoleMode(out, &out_mode))
        return;  // no console, or not both ends of it: no screen to paint
    screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen == INVALID_HANDLE_VALUE) {
        screen = nullptr;
        return;
    }
    fit();
    if (!SetConsoleActiveScreenBuffer(screen)) {
        CloseHandle(screen);
        screen = nullptr;
        return;
    }
    SetConsoleMode(in, RAW_INPUT);
    state = Con::Active;
    shown_valid = cursor_shape_valid = false;
}

// ---- 2. painting the text buffer ---------------------------------------------

void paint_cursor()
{
    if (!cursor_shape_valid || cursor.start != cursor_shown.start || cursor.end != cursor_shown.end) {
        // Scan lines of eight, as a CGA cell has them: 6-7 is a quarter.
        const int start = cursor.start & 0x1F, end = cursor.end & 0x1F;
        const int lines = start > end ? 8 : end - start + 1;
        CONSOLE_CURSOR_INFO ci = {DWORD(lines >= 8 ? 100 : lines * 100 / 8), !(cursor.start & 0x20)};
        SetConsoleCursorInfo(screen, &ci);
        cursor_shape_valid = true;
    }
    const SHORT r = cursor.row < rows ? SHORT(cursor.row) : SHORT(rows - 1);
    const SHORT c = cursor.col < cols ? SHORT(cursor.col) : SHORT(cols - 1);
    if (!shown_valid || cursor.row != cursor_shown.row || cursor.col != cursor_shown.col)
        SetConsoleCursorPosition(screen, COORD{c, r});
    cursor_shown = cursor;
}

}  // namespace

CHAR_INFO con_cell(uint8_t ch, uint8_t attr)
{
    CHAR_INFO ci;
    ci.Char.UnicodeChar = wchar_t(cp437_unicode[ch]);
    ci.Attributes = WORD(attr & 0x7F);  // bit 7 is blink on a PC, a bright background here
    return ci;
}

void con_paint()
{
    if (state == Con::NotYet) {
        static const uint8_t blank[2] = {' ', 7};
        for (int i = 0; i < 4000; i += 2) {
            if (memcmp(colour_buf + i, blank, 2) != 0) {
                take_over();  // written to: the first screen write
                break;
            }
        }
    }
    if (state != Con::Active)
        return;
    int first = -1, last = -1;
    for (int r = 0; r < rows; r++) {
        if (!shown_valid || memcmp(shown + r * 160, colour_buf + r * 160, 160) != 0) {
            if (first < 0)
                first = r;
            last = r;
        }
    }
    if (first >= 0) {
        CHAR_INFO cells[25 * 80];
        for (int i = first * 80; i < (last + 1) * 80; i++)
            cells[i] = con_cell(colour_buf[2 * i], colour_buf[2 * i + 1]);
        SMALL_RECT to = {0, SHORT(first), SHORT(cols - 1), SHORT(last)};
        WriteConsoleOutputW(screen, cells + first * 80, COORD{80, SHORT(last - first + 1)}, COORD{0, 0}, &to);
        memcpy(shown, colour_buf, sizeof shown);
    }
    paint_cursor();
    shown_valid = true;
    last_paint_ms = GetTickCount64();
}

// ---- 3. keys as BIOS codes -------------------------------------------------

namespace {
// A key's repeats that did not fit: typed as the buffer empties.
uint16_t held_code = 0;
WORD held_repeats = 0;

// Keys are taken in while the buffer has room; the rest of a burst (a
// paste, however long) waits in the console's input and comes in, in
// order, as the door reads what the buffer holds.
void pump_keys()
{
    if (state == Con::NotYet)
        take_over();
    if (state != Con::Active || keyboard_gone)
        return;
    while (keys.size() < pc::KEY_BUFFER) {
        if (held_repeats) {
            keys.push_back(held_code);
            held_repeats--;
            continue;
        }
        DWORD waiting, got;
        INPUT_RECORD rec;
        if (!GetNumberOfConsoleInputEvents(in, &waiting) || !waiting || !ReadConsoleInputW(in, &rec, 1, &got) ||
            !got)
            break;
        if (rec.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            measure();
            shown_valid = false;
        } else if (rec.EventType == KEY_EVENT) {
            const KEY_EVENT_RECORD& k = rec.Event.KeyEvent;
            if ((held_code = key_from_event(k)) != 0)
                held_repeats = k.wRepeatCount ? k.wRepeatCount : 1;
        }
    }
    DWORD mode;
    if (!GetConsoleMode(in, &mode))
        keyboard_gone = true;  // or every later idle would return at once
}
}  // namespace

// Not while the buffer is full: what waits in the console is taken as it empties.
HANDLE con_key_handle()
{
    return state == Con::Active && !keyboard_gone && keys.size() < pc::KEY_BUFFER ? in : nullptr;
}

// ---- 4. console text and lines, hand-over to a program, bell ------------------

namespace {
// The door speaks CP437 ("\xfe" is its bullet): a console is given the
// glyphs, anything else (a pipe, a file) UTF-8, as on Linux.
void emit(const char* text, size_t len)
{
    const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode, n;
    if (GetConsoleMode(h, &mode)) {
        std::wstring w;
        for (size_t i = 0; i < len; i++) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            w += wchar_t(c < 0x80 ? c : cp437_unicode[c]);
        }
        WriteConsoleW(h, w.data(), DWORD(w.size()), &n, nullptr);
        return;
    }
    std::string utf8;
    for (size_t i = 0; i < len; i++) {
        char buf[3];
        utf8.append(buf, size_t(cp437_to_utf8(static_cast<unsigned char>(text[i]), buf)));
    }
    WriteFile(h, utf8.data(), DWORD(utf8.size()), &n, nullptr);  // no console to tell when it fails
}

// Typed with the console's own line editing; Ctrl-Z at the start of a
// line is the end of input, as the C runtime takes it.
bool console_line(HANDLE h, std::string* line)
{
    for (;;) {
        wchar_t w[256];
        DWORD n;
        if (!ReadConsoleW(h, w, 256, &n, nullptr) || n == 0) {
            check_quit();  // Ctrl-C ends the read
            return !line->empty();
        }
        for (DWORD i = 0; i < n; i++) {
            if (w[i] == L'\n')
                return !(line->size() && (*line)[0] == 0x1A);
            *line += char(cp437_from_unicode(w[i]));
        }
    }
}

// From a pipe or a file: UTF-8, as on Linux.
bool stream_line(std::string* line)
{
    std::string bytes;
    int c;
    while ((c = getchar()) != EOF && c != '\n')
        bytes += char(c);
    if (c == EOF && bytes.empty())
        return false;
    line->resize(bytes.size());
    line->resize(cp437_from_utf8(bytes.data(), bytes.size(), line->data()));
    return true;
}
}  // namespace

void con_write(const char* text, unsigned long len)
{
    if (state == Con::Active) {
        held_console.append(text, len);
        return;
    }
    emit(text, len);
}

bool con_read_line(char* buf, unsigned long size)
{
    const HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    std::string line;
    if (!(GetConsoleMode(h, &mode) ? console_line(h, &line) : stream_line(&line)))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > size - 1)
        line.resize(size - 1);
    memcpy(buf, line.c_str(), line.size() + 1);
    return true;
}

bool con_suspend()
{
    if (state != Con::Active)
        return false;
    con_paint();  // the screen as the door left it for the program
    handed_over = true;
    give_back_screen();
    if (!held_console.empty()) {
        emit(held_console.data(), held_console.size());
        held_console.clear();
    }
    return true;
}

void con_resume()
{
    handed_over = false;
    if (state != Con::Active)
        return;
    SetConsoleMode(in, RAW_INPUT);
    SetConsoleActiveScreenBuffer(screen);
    fit();  // the program may have resized the window
    shown_valid = cursor_shape_valid = false;  // all of it at the next paint
}

void con_bell()
{
    if (state == Con::Active)
        MessageBeep(0xFFFFFFFF);  // the simple beep; it does not wait
}

}  // namespace win32

using namespace win32;

// ---- 5. the screen and keyboard as the BIOS sees them ---------------------

void pc::local_setup()
{
    if (set_up)
        return;
    set_up = true;
    for (int i = 0; i < 4000; i += 2) {
        colour_buf[i] = mono_buf[i] = ' ';
        colour_buf[i + 1] = mono_buf[i + 1] = 7;
    }
    atexit(give_back);
    SetConsoleCtrlHandler(on_control, TRUE);
    SetUnhandledExceptionFilter(on_crash);
    wake_event();
}

uint8_t* pc::local_text(uint16_t segment)
{
    local_setup();
    return segment == 0xB000 ? mono_buf : colour_buf;
}

pc::Cursor& pc::local_cursor()
{
    local_setup();
    return cursor;
}

void pc::local_touched()
{
    if (state == Con::NotYet)
        take_over();
    if (state == Con::Active && GetTickCount64() - last_paint_ms >= 50)
        con_paint();
}

void pc::local_keys_in() { pump_keys(); }

bool pc::local_present()
{
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
}
