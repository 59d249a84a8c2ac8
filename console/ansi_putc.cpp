// The emulator's feed: screen repair, then one handler per parser state.
#include "console/ansi.h"
#include "console/screen.h"
#include "platform/dos.h"
#include "platform/speaker.h"

AnsiState ansi_state = {ANSI_IDLE, {}, 1, 1};

void ansi_state_reset() { ansi_state = AnsiState{ANSI_IDLE, {}, 1, 1}; }

namespace {
constexpr uint8_t ESC = ANSI_ESC_CHAR;
AnsiBarRepair bar_repair = nullptr;

void store(uint8_t ch) { ansi_state.esc_buf[ansi_state.esc_len++] = ch; }
void drop() { ansi_state.esc_len = ANSI_IDLE; }

void bell()
{
    speaker_tone(1000);
    dos_delay(250);
    speaker_tone(500);
    dos_delay(250);
    speaker_off();
}

// Something outside the emulator left the cursor in the status rows:
// scroll the window, blank the bar and let its owner draw it again.
void repair_screen()
{
    scr_move(2, 1, SCR_WINDOW_BOTTOM, SCR_COLS, 1, 1);
    scr_fill(SCR_WINDOW_BOTTOM, 1, SCR_WINDOW_BOTTOM, SCR_COLS, ' ', SCR_BLANK_ATTR);
    scr_fill(SCR_BAR_TOP, 1, SCR_BAR_BOTTOM, SCR_COLS, ' ', SCR_BAR_ATTR);
    scr_set_cursor(SCR_WINDOW_BOTTOM, 1);
    if (bar_repair)
        bar_repair();
}

// ansi_is_control as a table, one look for the usual byte.
struct ControlTable {
    bool is[256] = {};
};
constexpr ControlTable control_table()
{
    ControlTable t;
    for (int b = 0; b < 256; b++)
        t.is[b] = ansi_is_control(uint8_t(b));
    return t;
}
constexpr ControlTable CONTROLS = control_table();

void idle_char(uint8_t ch)
{
    if (!CONTROLS.is[ch]) {
        scr_putc(ch);  // painted as its glyph
        return;
    }
    switch (ch) {
    case ESC:
        store(ch);
        break;
    case 7:
        bell();
        break;
    case 8:
    case 127:
        scr_putc(8);
        break;
    case 9:  // at least one blank, up to the next of columns 1, 9, ..., 73
        do
            scr_putc(' ');
        while (scr_get_col() % 8 != 1);
        break;
    case 10:
        scr_putc(10);
        scr_putc(13);
        break;
    case 12:
        ansi_clear_window();
        break;
    default:  // CR
        scr_putc(ch);
    }
}

void escape_char(uint8_t ch)
{
    if (ch == '[') {
        store(ch);
        return;
    }
    scr_putc(ESC);  // the ESC was not a sequence after all
    if (ch != ESC) {
        scr_putc(ch);
        drop();
    }
}

void bracket_char(uint8_t ch)
{
    if (is_digit(ch)) {
        store(ch);
        return;
    }
    drop();
    ansi_run_bare(ch);
}

void params_char(uint8_t ch)
{
    if (is_digit(ch) || ch == ';') {
        if (ansi_state.esc_len - ANSI_BRACKET >= ANSI_PARAM_MAX)
            drop();  // too long: abandoned, nothing shown
        else
            store(ch);
        return;
    }
    ansi_state.esc_buf[ansi_state.esc_len] = ch;  // stops the number reader
    drop();
    ansi_run_params(ch);
}
// The handler of each state, by esc_len; parameters from ANSI_BRACKET + 1 on.
using CharHandler = void (*)(uint8_t);
constexpr CharHandler state_handlers[] = {idle_char, escape_char, bracket_char, params_char};
static_assert(ANSI_IDLE == 0 && ANSI_ESCAPE == 1 && ANSI_BRACKET == 2);
}  // namespace

void ansi_on_bar_repair(AnsiBarRepair repair) { bar_repair = repair; }

namespace {
void dispatch(uint8_t ch) { state_handlers[ansi_state.esc_len > ANSI_BRACKET ? ANSI_BRACKET + 1 : ansi_state.esc_len](ch); }

// Out of line, so that the usual byte keeps nothing across a call.
[[gnu::noinline]] void repair_then(uint8_t ch)
{
    repair_screen();
    dispatch(ch);
}
}  // namespace

void ansi_local_putc(int16_t ch16)
{
    const uint8_t ch = uint8_t(ch16);
    if (scr_get_row() > SCR_WINDOW_BOTTOM) [[unlikely]]
        repair_then(ch);
    else
        dispatch(ch);
}
