// State of the simulated PC shared by its parts. Not for tests: they use sim.h.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace sim {

constexpr int SIM_GUARD = 4096;

struct Uart {
    std::deque<uint8_t> rx;
    std::string tx;
    uint8_t ier = 0, lcr = 0, mcr = 0, fcr = 0, scr = 0, dll = 0x0C, dlm = 0;
    bool cts = true, dcd = true, stuck = false, missing = false;
    int irq = 4;
};

struct Machine {
    SimAdapter adapter = SimAdapter::VGA;
    uint8_t mode = 3;
    int mode_sets = 0;
    // The colour buffer sits between two guard areas that nothing may touch.
    uint8_t guarded[SIM_GUARD + 4000 + SIM_GUARD] = {};
    uint8_t* colour = guarded + SIM_GUARD;
    uint8_t mono[4000] = {};
    uint8_t row = 0, col = 0, cur_start = 6, cur_end = 7;
    std::deque<uint16_t> keys;  // the BIOS buffer: 15 keys at most
    bool console_missing = false;

    int64_t now_us = 0;
    int64_t start_tod_us = 0;  // time of day at sim_reset
    int64_t idle_calls = 0;
    int64_t ending_since_us = -1;  // platform_ending not called yet
    std::multimap<int64_t, std::function<void()>> events;

    std::vector<PortAccess> log;
    unsigned cga_reads = 0;
    uint8_t pic_mask[2] = {0xB8, 0xFF};
    bool irq_off = false;
    bool in_isr = false;
    std::vector<SimTone> tones;
    std::string console;
    std::deque<std::string> input;
    Uart uart[4];
};

extern Machine m;

void advance_us(int64_t us);
uint16_t ticks();  // the tick word at the virtual now
void blank_screen();
// Runs the UART handlers for whatever the hardware would interrupt for now.
void deliver_interrupts();

}  // namespace sim
