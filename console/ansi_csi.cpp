// The final characters of ESC [ sequences: table A without parameters,
// table B after them. Positions are read back from the BIOS cursor.
#include <algorithm>

#include "console/ansi.h"
#include "console/screen.h"

namespace {
constexpr int16_t PARAMS = 2;  // the parameter text starts here in esc_buf

int16_t clamp(int v, int lo, int hi) { return int16_t(std::min(std::max(v, lo), hi)); }

void move_to(int row, int col)
{
    scr_set_cursor(clamp(row, 1, SCR_WINDOW_BOTTOM), clamp(col, 1, SCR_COLS));
}

void clear_window()
{
    scr_fill(1, 1, SCR_WINDOW_BOTTOM, SCR_COLS, ' ', SCR_BLANK_ATTR);
    scr_set_cursor(1, 1);
}

int16_t first_param()
{
    int16_t n;
    ansi_parse_number(PARAMS, &n);
    return n;
}

struct Final {
    uint8_t ch;
    void (*run)();
};

// Each final character once, and ASCII: the index below has room for it.
template <size_t N>
constexpr bool one_action_each(const Final (&t)[N])
{
    for (size_t i = 0; i < N; i++) {
        if (t[i].ch >= 128)
            return false;
        for (size_t j = 0; j < i; j++)
            if (t[i].ch == t[j].ch)
                return false;
    }
    return true;
}

// A table's actions by final character, made from it at compile time: one
// look per sequence instead of a search.
struct ByFinal {
    void (*run[128])() = {};
};
template <size_t N>
constexpr ByFinal by_final(const Final (&t)[N])
{
    ByFinal index;
    for (const Final& f : t)
        index.run[f.ch] = f.run;
    return index;
}

int run(const ByFinal& index, uint8_t ch)
{
    void (*const action)() = ch < 128 ? index.run[ch] : nullptr;
    if (!action)
        return 0;
    action();
    return 1;
}

// Table A: one step, and the fixed actions of K, s and u.
constexpr Final bare_finals[] = {
    {'A', [] { move_to(scr_get_row() - 1, scr_get_col()); }},  // CUU
    {'B', [] { move_to(scr_get_row() + 1, scr_get_col()); }},  // CUD
    {'C', [] { move_to(scr_get_row(), scr_get_col() + 1); }},  // CUF
    {'D', [] { move_to(scr_get_row(), scr_get_col() - 1); }},  // CUB
    {'F', [] { scr_set_cursor(1, 1); }},                       // home
    {'H', [] { scr_set_cursor(1, 1); }},                       // CUP home
    {'K', [] {                                                 // EL to end of line
         const int16_t row = scr_get_row();
         scr_fill(row, scr_get_col(), row, SCR_COLS, ' ', SCR_BLANK_ATTR);
     }},
    {'s', [] {  // SCP
         ansi_state.saved_row = scr_get_row();
         ansi_state.saved_col = scr_get_col();
     }},
    {'u', [] { scr_set_cursor(ansi_state.saved_row, ansi_state.saved_col); }},  // RCP
};
static_assert(one_action_each(bare_finals));
constexpr ByFinal bare_index = by_final(bare_finals);

// CUP: row;col or a row alone. A ';' with no digit after it drops the
// sequence; numbers below 1 (0, or one that wrapped negative) place at 1.
void position()
{
    int16_t row, col = 1;
    int16_t p = ansi_parse_number(PARAMS, &row);
    if (ansi_state.esc_buf[p] == ';') {
        p++;
        if (!is_digit(ansi_state.esc_buf[p]))
            return;
        ansi_parse_number(p, &col);
    }
    move_to(row, col);
}

// SGR: each parameter in turn, on the result of the one before.
void rendition()
{
    int16_t p = PARAMS;
    for (;;) {
        int16_t n;
        p = ansi_parse_number(p, &n);
        const int16_t attr = sgr_to_attr(int16_t(screen.bg_color * 16 + screen.fg_color), n);
        screen.bg_color = int16_t((attr >> 4) & 0x0F);
        screen.fg_color = int16_t(attr & 0x0F);
        if (ansi_state.esc_buf[p] != ';')
            break;
        p++;
    }
}

// Table B: the first parameter counts, except for H, F and m.
constexpr Final param_finals[] = {
    {'A', [] { move_to(scr_get_row() - first_param(), scr_get_col()); }},  // CUU n
    {'B', [] { move_to(scr_get_row() + first_param(), scr_get_col()); }},  // CUD n
    {'C', [] { move_to(scr_get_row(), scr_get_col() + first_param()); }},  // CUF n
    {'D', [] { move_to(scr_get_row(), scr_get_col() - first_param()); }},  // CUB n
    {'F', position},
    {'H', position},                                                       // CUP
    {'J', [] { if (first_param() == 2) clear_window(); }},                 // ED 2 only
    {'m', rendition},                                                      // SGR
    {'n', [] {  // DSR 6: no report, the saved cursor comes back
         if (first_param() == 6)
             scr_set_cursor(ansi_state.saved_row, ansi_state.saved_col);
     }},
};
static_assert(one_action_each(param_finals));
constexpr ByFinal param_index = by_final(param_finals);
}  // namespace

int ansi_run_bare(uint8_t final) { return run(bare_index, final); }
int ansi_run_params(uint8_t final) { return run(param_index, final); }

void ansi_clear_window() { clear_window(); }
