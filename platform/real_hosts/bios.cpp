// The video and keyboard BIOS of a real host: a VGA in mode 3 whose text
// buffer is painted into the door's terminal or console. The tick word is
// each host's own.
#include "platform/bios.h"
#include "platform/idle.h"
#include "platform/real_hosts/local.h"

using namespace real_hosts;

uint8_t bios_video_mode()
{
    local_setup();
    return 3;
}

void bios_set_video_mode(uint8_t)
{
    uint8_t* t = local_text(0xB800);
    for (int i = 0; i < TEXT_BYTES; i += 2) {
        t[i] = BLANK_CHAR;
        t[i + 1] = BLANK_ATTR;
    }
    bios_set_cursor(0, 0);
}

void bios_set_page(uint8_t) {}
uint8_t bios_ega_info() { return 0x00; }  // a VGA answers: no CGA snow to time

void bios_get_cursor(uint8_t* row, uint8_t* col, uint8_t* start, uint8_t* end)
{
    const Cursor& c = local_cursor();
    *row = c.row;
    *col = c.col;
    *start = c.start;
    *end = c.end;
}

void bios_set_cursor(uint8_t row, uint8_t col)
{
    Cursor& c = local_cursor();
    c.row = row;
    c.col = col;
    local_touched();
}

void bios_set_cursor_shape(uint8_t start, uint8_t end)
{
    Cursor& c = local_cursor();
    c.start = start;
    c.end = end;
    local_touched();
}

uint8_t* bios_text_buffer(uint16_t segment) { return local_text(segment); }

std::deque<uint16_t> real_hosts::key_buffer;

int bios_key_peek()
{
    local_setup();
    local_keys_in();
    return key_buffer.empty() ? 0 : 1;
}

uint16_t bios_key_read()
{
    while (!bios_key_peek())  // ends when a key is typed
        platform_idle();
    const uint16_t k = key_buffer.front();
    key_buffer.pop_front();
    return k;
}

int bios_key_store(uint16_t key)
{
    local_setup();
    if (key_buffer.size() >= KEY_BUFFER)
        return 1;
    key_buffer.push_back(key);
    return 0;
}

void bios_key_return(uint16_t key)
{
    local_setup();
    key_buffer.push_front(key);
}

int bios_console_present() { return local_present() ? 1 : 0; }

uint8_t bios_crt_mode_byte() { return 0x29; }
