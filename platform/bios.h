// BIOS video and keyboard services, the timer tick word and the text buffer.
#pragma once
#include <cstdint>

// Video service 0Fh: the current mode (2, 3 and 7 are the 80 x 25 text modes).
uint8_t bios_video_mode();
// Video service 00h: set a mode; the screen is cleared and the cursor homed.
void bios_set_video_mode(uint8_t mode);
// Video service 05h: select the display page (only page 0 is used).
void bios_set_page(uint8_t page);
// Video service 12h with BL = 10h: the BL that comes back. 0x10 means no EGA
// or VGA answered.
uint8_t bios_ega_info();

// Video service 03h for page 0: cursor row and column (0-based) and shape.
void bios_get_cursor(uint8_t* row, uint8_t* col, uint8_t* start, uint8_t* end);
// Video service 02h for page 0: move the cursor (0-based row and column).
void bios_set_cursor(uint8_t row, uint8_t col);
// Video service 01h: cursor shape; bit 5 of `start` hides the cursor.
void bios_set_cursor_shape(uint8_t start, uint8_t end);

// The text modes' screen: 80 x 25 cells of two bytes each, the character
// and its attribute, row by row.
constexpr int TEXT_ROWS = 25;
constexpr int TEXT_COLS = 80;
constexpr int TEXT_CELLS = TEXT_ROWS * TEXT_COLS;
constexpr int TEXT_BYTES = TEXT_CELLS * 2;

// The TEXT_BYTES text buffer of page 0 at `segment` (0xB800 or 0xB000).
// Writes show on the screen at the next idle point, delay or cursor move.
uint8_t* bios_text_buffer(uint16_t segment);

// The keyboard buffer holds 15 keys; a key typed while it is full is
// dropped with a beep.
// Keyboard service 01h: 1 when a key waits (it stays waiting), else 0.
int bios_key_peek();
// Keyboard service 00h: waits for a key and removes it; the character code
// in the low byte, the scan code in the high byte.
uint16_t bios_key_read();
// Keyboard service 05h: puts a key, as service 00h gives it, at the end of
// the buffer. 0 when stored, 1 when the buffer is full.
int bios_key_store(uint16_t key);
// Puts a key taken out earlier back at the front of the buffer, ahead of
// the keys typed after it, even past what the buffer holds: nothing typed
// is lost, and the keyboard takes no more until it has room again.
void bios_key_return(uint16_t key);

// 1 when the text buffer is shown to the sysop and the keyboard is there to
// type on; 0 when the screen can only be kept in memory (no terminal, or
// one that cannot show it: the reason is then told on standard error).
int bios_console_present();

// The tick word at 0040:006C: about 18.2 increments a second, wrapping.
uint16_t bios_ticks();
// The CRT mode-control byte at 0040:0065.
uint8_t bios_crt_mode_byte();
