// The video and keyboard BIOS on the host: a VGA in mode 3 whose text
// buffer is painted into the door's terminal.
#include <cstring>
#include <ctime>

#include "platform/bios.h"
#include "platform/host/terminal.h"
#include "platform/host/ticks.h"
#include "platform/host/wake.h"
#include "platform/idle.h"

uint8_t bios_video_mode()
{
    host::term_setup();
    return 3;
}
void bios_set_video_mode(uint8_t)
{
    uint8_t* t = host::term_text(0xB800);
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
    const host::Cursor& c = host::term_cursor();
    *row = c.row;
    *col = c.col;
    *start = c.start;
    *end = c.end;
}

void bios_set_cursor(uint8_t row, uint8_t col)
{
    host::Cursor& c = host::term_cursor();
    c.row = row;
    c.col = col;
    host::term_touched();
}

void bios_set_cursor_shape(uint8_t start, uint8_t end)
{
    host::Cursor& c = host::term_cursor();
    c.start = start;
    c.end = end;
    host::term_touched();
}

uint8_t* bios_text_buffer(uint16_t segment) { return host::term_text(segment); }

int bios_key_peek() { return host::term_key_waiting() ? 1 : 0; }

uint16_t bios_key_read()
{
    while (!host::term_key_waiting())  // ends when a key is typed
        platform_idle();
    return host::term_key_take();
}

int bios_key_store(uint16_t key) { return host::term_key_store(key) ? 0 : 1; }

int bios_console_present() { return host::term_console_present() ? 1 : 0; }

namespace {
constexpr int TICK_READS = 64;  // reads of one copy, at most
uint16_t tick_copy;
int tick_reads_left = 0;

// ticks = ns * 1193182 / 65536e9, split at whole seconds so that it stays
// in 64 bits: s * 1193182 = 65536 q + r, ticks = q + (r 1e9 + ns 1193182) / 65536e9.
// The coarse clock is plenty for a 55 ms tick.
uint16_t ticks_now()
{
    constexpr uint64_t PIT_HZ = 1193182, NS = 1000000000;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    const uint64_t whole = uint64_t(ts.tv_sec) * PIT_HZ;
    return uint16_t((whole >> 16) + ((whole & 0xFFFF) * NS + uint64_t(ts.tv_nsec) * PIT_HZ) / (NS << 16));
}
}  // namespace

void host::ticks_after_wait() { tick_reads_left = 0; }

uint16_t bios_ticks()
{
    if (--tick_reads_left < 0) {
        tick_copy = ticks_now();
        tick_reads_left = TICK_READS - 1;
    }
    return tick_copy;
}

uint8_t bios_crt_mode_byte() { return 0x29; }
