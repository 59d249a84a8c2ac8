// The local ANSI terminal: the door's output stream painted into rows 1-23.
#pragma once
#include <cstdint>

#include "platform/ansi_bytes.h"

constexpr int ANSI_ESC_BUF = 255;
static_assert(ANSI_PARAM_MAX + 3 == ANSI_ESC_BUF);  // ESC [ params final must fit esc_buf

// Parser states, told by esc_len.
constexpr int16_t ANSI_IDLE = 0;
constexpr int16_t ANSI_ESCAPE = 1;
constexpr int16_t ANSI_BRACKET = 2;

struct AnsiState {
    int16_t esc_len;  // bytes of the pending sequence; also the state
    uint8_t esc_buf[ANSI_ESC_BUF];
    int16_t saved_row;  // ESC [ s
    int16_t saved_col;
};
extern AnsiState ansi_state;
void ansi_state_reset();

// The PC numbers its colours blue = 1, red = 4; ANSI red = 1, blue = 4.
// PC colour n is the ANSI digit at position n. The swap is its own
// inverse, so the same table reads ANSI to PC.
constexpr char PC_TO_ANSI_DIGIT[] = "04261537";
constexpr int ansi_colour_of_pc(int c) { return PC_TO_ANSI_DIGIT[c & 7] - '0'; }
constexpr int pc_colour_of_ansi(int n) { return ansi_colour_of_pc(n); }
constexpr bool pc_ansi_colours_swap()
{
    for (int n = 0; n < 8; n++)
        if (pc_colour_of_ansi(ansi_colour_of_pc(n)) != n)
            return false;
    return true;
}
static_assert(pc_ansi_colours_swap());

void ansi_local_putc(int16_t ch);
// What the emulator's embedder keeps in the status rows. When something
// outside the emulator has left the cursor there, the emulator scrolls the
// window, blanks the rows in SCR_BAR_ATTR and calls this to draw them
// again. Null (as at power-on): they stay blank.
using AnsiBarRepair = void (*)();
void ansi_on_bar_repair(AnsiBarRepair repair);
int16_t sgr_to_attr(int16_t attr, int16_t n);
int16_t ansi_parse_number(int16_t p, int16_t* out);
int16_t is_digit(int16_t ch);

// Carries out the completed sequence in esc_buf: `final` after ESC [ with
// no parameter (table A) or after parameters (table B). Returns 0 when the
// final character is not one of the table's.
int ansi_run_bare(uint8_t final);
int ansi_run_params(uint8_t final);
// Form feed and ESC [ 2 J: rows 1-23 blank in attribute 7, cursor home.
void ansi_clear_window();
