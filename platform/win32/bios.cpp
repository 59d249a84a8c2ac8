// The video and keyboard BIOS on Windows: a VGA in mode 3 whose text buffer
// is painted into the door's console.
#include "platform/bios.h"
#include "platform/idle.h"
#include "platform/win32/console.h"

using namespace win32;

uint8_t bios_video_mode()
{
    con_setup();
    return 3;
}

void bios_set_video_mode(uint8_t)
{
    uint8_t* t = con_text(0xB800);
    for (int i = 0; i < 4000; i += 2) {
        t[i] = ' ';
        t[i + 1] = 7;
    }
    bios_set_cursor(0, 0);
}

void bios_set_page(uint8_t) {}
uint8_t bios_ega_info() { return 0x00; }  // a VGA answers: no CGA snow to time

void bios_get_cursor(uint8_t* row, uint8_t* col, uint8_t* start, uint8_t* end)
{
    const Cursor& c = con_cursor();
    *row = c.row;
    *col = c.col;
    *start = c.start;
    *end = c.end;
}

void bios_set_cursor(uint8_t row, uint8_t col)
{
    Cursor& c = con_cursor();
    c.row = row;
    c.col = col;
    con_touched();
}

void bios_set_cursor_shape(uint8_t start, uint8_t end)
{
    Cursor& c = con_cursor();
    c.start = start;
    c.end = end;
    con_touched();
}

uint8_t* bios_text_buffer(uint16_t segment) { return con_text(segment); }

int bios_key_peek() { return con_key_waiting() ? 1 : 0; }

uint16_t bios_key_read()
{
    while (!con_key_waiting())  // ends when a key is typed
        platform_idle();
    return con_key_take();
}

uint8_t bios_crt_mode_byte() { return 0x29; }
