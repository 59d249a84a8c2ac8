// The simulated video and keyboard BIOS.
#include <cstdio>
#include <cstdlib>

#include "platform/bios.h"
#include "platform/idle.h"
#include "platform/sim/sim_internal.h"

using sim::m;

// Answers the video and keyboard BIOS calls from the shared machine state `m` and gives tests the
// other end of it: what a bios_ call sets, a sim_ call reads back, and keys a test types join the
// queue that bios_key_read empties. Screen text goes straight into the buffer that
// bios_text_buffer hands out. Cursor rows and columns count from 0 in the bios_ calls and from 1
// in the sim_ calls.
uint8_t bios_video_mode() { return m.mode; }
void bios_set_video_mode(uint8_t mode)
{
    m.mode = mode;
    m.mode_sets++;
    // Refills the guard areas too, so sim_guards_intact speaks for the writes since the last mode
    // set or reset.
    sim::blank_screen();
    m.row = m.col = 0;
}
void bios_set_page(uint8_t) {}
uint8_t bios_ega_info() { return m.adapter == SimAdapter::VGA ? 0x00 : 0x10; }

void bios_get_cursor(uint8_t* row, uint8_t* col, uint8_t* start, uint8_t* end)
{
    *row = m.row;
    *col = m.col;
    *start = m.cur_start;
    *end = m.cur_end;
}
void bios_set_cursor(uint8_t row, uint8_t col)
{
    m.row = row;
    m.col = col;
}
void bios_set_cursor_shape(uint8_t start, uint8_t end)
{
    m.cur_start = start;
    m.cur_end = end;
}

uint8_t* bios_text_buffer(uint16_t segment) { return segment == 0xB000 ? m.mono : m.colour; }

namespace {
constexpr size_t KEY_BUFFER = 15;
constexpr int BEEP_HZ = 1000;
}  // namespace

int bios_key_peek() { return m.keys.empty() ? 0 : 1; }
uint16_t bios_key_read()
{
    // Each wait moves the virtual clock by a tick, and an event that comes due may push the key.
    while (m.keys.empty()) {
        if (m.events.empty()) {  // nothing could ever press one: a test fault
            fprintf(stderr, "sim: key read with no key and nothing scheduled\n");
            abort();
        }
        platform_idle();
    }
    const uint16_t k = m.keys.front();
    m.keys.pop_front();
    return k;
}

int bios_key_store(uint16_t key)
{
    if (m.keys.size() >= KEY_BUFFER)
        return 1;
    m.keys.push_back(key);
    return 0;
}

void bios_key_return(uint16_t key) { m.keys.push_front(key); }

int bios_console_present() { return m.console_missing ? 0 : 1; }

uint16_t bios_ticks() { return sim::ticks(); }
uint8_t bios_crt_mode_byte() { return 0x29; }

void sim_set_adapter(SimAdapter a, uint8_t mode)
{
    m.adapter = a;
    m.mode = mode;
}
uint8_t sim_video_mode() { return m.mode; }
int sim_mode_sets() { return m.mode_sets; }
uint8_t* sim_text(uint16_t segment) { return bios_text_buffer(segment); }
// A row is 160 bytes, a character and an attribute for each of 80 cells: row 2, column 3 is at 160
// + 4 = 164, its attribute at 165.
char sim_char(int row, int col) { return char(m.colour[(row - 1) * 160 + (col - 1) * 2]); }
uint8_t sim_attr(int row, int col) { return m.colour[(row - 1) * 160 + (col - 1) * 2 + 1]; }
std::string sim_row_text(int row)
{
    std::string s;
    for (int c = 1; c <= 80; c++)
        s += sim_char(row, c);
    return s;
}
void sim_cursor(int* row, int* col)
{
    *row = m.row + 1;
    *col = m.col + 1;
}
bool sim_cursor_hidden() { return m.cur_start & 0x20; }
void sim_cursor_shape(uint8_t* start, uint8_t* end)
{
    *start = m.cur_start;
    *end = m.cur_end;
}
// Typed: a full buffer drops the key with a beep, as the BIOS does.
bool sim_push_key(uint16_t code)
{
    if (bios_key_store(code) == 0)
        return true;
    // Start and stop carry the same time, as the clock does not move in between.
    m.tones.push_back({BEEP_HZ, sim_now_ms()});
    m.tones.push_back({0, sim_now_ms()});
    return false;
}
void sim_push_text(const std::string& s)
{
    // Unsigned, so that a byte above 127 is not sign-extended into the scan code, which stays 0.
    for (unsigned char c : s)
        sim_push_key(c);
}
void sim_console_missing(bool missing) { m.console_missing = missing; }
size_t sim_keys_waiting() { return m.keys.size(); }

bool sim_guards_intact()
{
    for (int i = 0; i < sim::SIM_GUARD; i++)
        if (m.guarded[i] != 0xA5 || m.guarded[sim::SIM_GUARD + TEXT_BYTES + i] != 0xA5)
            return false;
    return true;
}
