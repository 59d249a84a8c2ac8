// Screen primitives: the 80 x 25 text screen, the hardware cursor and the
// local keyboard. Rows and columns count from 1; rectangles are top, left,
// bottom, right, inclusive. No operation checks its arguments.
#pragma once
#include <cstdint>

#include "platform/ansi_bytes.h"
#include "platform/bios.h"

constexpr int SCR_ROWS = TEXT_ROWS;
constexpr int SCR_COLS = TEXT_COLS;
constexpr int SCR_BYTES = TEXT_BYTES;
constexpr int SCR_ROW_BYTES = SCR_COLS * 2;
constexpr int SCR_WINDOW_BOTTOM = ANSI_WINDOW_BOTTOM;
constexpr int16_t SCR_BLANK_ATTR = 0x07;
// The status bar: the rows below the window, black on grey.
constexpr int16_t SCR_BAR_TOP = SCR_WINDOW_BOTTOM + 1;
constexpr int16_t SCR_BAR_BOTTOM = SCR_ROWS;
constexpr int16_t SCR_BAR_ATTR = 0x70;
constexpr int SCR_BAR_BYTES = (SCR_BAR_BOTTOM - SCR_BAR_TOP + 1) * SCR_ROW_BYTES;

constexpr uint16_t SEG_COLOUR = 0xB800;
constexpr uint16_t SEG_MONO = 0xB000;

struct ScreenState {
    int16_t snow_free;       // 0: CGA, time every write against the display
    uint16_t video_segment;  // 0xB800 or 0xB000
    int16_t cursor_start;    // cursor shape as first found; -1 until captured
    int16_t cursor_end;
    int16_t fg_color;        // colours scr_putc paints with, 0-15
    int16_t bg_color;        // 8-15 set the blink bit
};
extern ScreenState screen;
void screen_reset();

void scr_init();
int scr_cell_offset(int16_t row, int16_t col);
void scr_fill(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t ch, int16_t attr);
// The whole screen blank in SCR_BLANK_ATTR, the cursor home.
void scr_clear_all();
void scr_put_cell(int16_t row, int16_t col, int16_t ch, int16_t attr);
void scr_save(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t* buffer);
void scr_restore(int16_t top, int16_t left, int16_t bottom, int16_t right, const uint8_t* buffer);
void scr_move(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t dest_row, int16_t dest_col);
void scr_put_string(int16_t row, int16_t col, const char* text);

int16_t scr_key_ready();
int16_t scr_get_key();
// Puts a key code, as scr_get_key gave it, back at the front of the
// keyboard buffer, ahead of the keys typed after it.
void scr_return_key(int16_t key);

void scr_hide_cursor();
void scr_show_cursor();
void scr_set_cursor(int16_t row, int16_t col);
int16_t scr_get_row();
int16_t scr_get_col();
void scr_get_cursor(int16_t* row, int16_t* col);  // both in one BIOS read

int16_t scr_putc(int16_t ch);

// CGA display blank around bulk copies.
void scr_video_off();
void scr_video_on();
void scr_save_cursor_shape();
// A CGA single-cell write of n bytes (2: character and attribute, 1: character).
void scr_timed_write(uint8_t* cell, const uint8_t* bytes, int n);
