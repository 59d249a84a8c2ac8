// State of the simulated PC shared by its parts. Not for tests: they use sim.h.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/model/pic.h"
#include "platform/model/uart.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_link.h"

namespace sim {

constexpr int SIM_GUARD = 4096;

// A card: the UART on its scripted line, set to one IRQ line. A test may
// inject any number of bytes at once, so the receiver holds them all.
struct Uart {
    ScriptedLink link;
    model::Uart chip{link, SIZE_MAX};
    bool missing = false;
    int irq = 4;
    bool named = false;  // the sysop's setting names the line
    bool xterm = false;  // the caller's terminal clears and wraps as xterm does
    int handle_kind = 0;  // bound to a drop file's handle: its kind and number
    int32_t handle = 0;
};

struct Machine {
    SimAdapter adapter = SimAdapter::VGA;
    uint8_t mode = 3;
    int mode_sets = 0;
    // The colour buffer sits between two guard areas that nothing may touch.
    uint8_t guarded[SIM_GUARD + TEXT_BYTES + SIM_GUARD] = {};
    uint8_t* colour = guarded + SIM_GUARD;
    uint8_t mono[TEXT_BYTES] = {};
    uint8_t row = 0, col = 0, cur_start = 6, cur_end = 7;
    std::deque<uint16_t> keys;  // the BIOS buffer: 15 keys at most
    bool console_missing = false;

    int64_t now_us = 0;
    int64_t start_tod_us = 0;  // time of day at sim_reset
    int64_t idle_calls = 0;
    int64_t poll_calls = 0;  // the idle point without its wait
    int64_t ending_since_us = -1;  // platform_ending not called yet
    int picked_node = 0;           // sim_session_picks
    std::multimap<int64_t, std::function<void()>> events;

    std::vector<PortAccess> log;
    unsigned cga_reads = 0;
    model::Pic pic;
    bool irq_off = false;
    bool in_isr = false;
    std::vector<SimTone> tones;
    std::string console;
    std::string session_log;
    std::string notes;  // platform_note's lines
    std::deque<std::string> input;
    int shell_runs = 0;
    SimShell shell_state = SimShell::OFF;
    std::function<void()> shell;
    Uart uart[4];
};

extern Machine m;

void advance_us(int64_t us);
uint16_t ticks();  // the tick word at the virtual now
void blank_screen();
// Runs the UART handlers for whatever the hardware would interrupt for now.
void deliver_interrupts();
// Closes the files the door left open and forgets the injected faults.
void reset_files();

}  // namespace sim
