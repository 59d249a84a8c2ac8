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

extern const uint8_t sgr_fg_table[8];
extern const uint8_t sgr_bg_table[8];

void ansi_local_putc(int16_t ch);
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
