// The simulated PC: virtual clock, idle, processor, speaker, console, shell.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/idle.h"
#include "platform/log.h"
#include "platform/options.h"
#include "platform/sim/sim_internal.h"
#include "platform/speaker.h"
#include "platform/uart_regs.h"
#include "platform/watch.h"

namespace sim {

// Holds the one Machine that the simulated parts share, and moves its clock. Time stands still
// until platform_idle, dos_delay or sim_advance_ms calls advance_us, which runs the events a test
// scheduled as their moments come; the tick count and time of day are worked out from that clock.
// Interrupts that wait while the processor has them off are delivered by cpu_enable. Speaker,
// console and log calls just record what they were given for the test to read.
Machine m;
namespace {
// Kept outside Machine, so sim_reset has to clear them itself.
isr_fn vectors[256];
constexpr int64_t TICK_US = 54925;  // 65536 / 1193182 s
constexpr int64_t DAY_US = 86400LL * 1000000;
constexpr int64_t ENDING_US = int64_t(ENDING_MS) * 1000;

[[noreturn]] void fault(const char* what)
{
    fprintf(stderr, "sim: %s\n", what);
    abort();
}
}  // namespace

void blank_screen()
{
    for (int i = 0; i < SIM_GUARD; i++)
        m.guarded[i] = m.guarded[SIM_GUARD + TEXT_BYTES + i] = 0xA5;
    for (int i = 0; i < TEXT_BYTES; i += 2) {
        m.colour[i] = m.mono[i] = ' ';
        m.colour[i + 1] = m.mono[i + 1] = 7;
    }
}

// Fires due events in time order; one may schedule another.
void advance_us(int64_t us)
{
    // From 100 ms, an advance of 50 runs an event due at 120 with the clock at 120, then leaves
    // the clock at 150. If that event schedules another for 140, it runs in the same call; one for
    // 160 waits.
    const int64_t target = m.now_us + us;
    while (!m.events.empty() && m.events.begin()->first * 1000 <= target) {
        auto it = m.events.begin();
        auto fn = std::move(it->second);
        // An event scheduled for a time already past runs late, without turning the clock back.
        if (it->first * 1000 > m.now_us)
            m.now_us = it->first * 1000;
        // Erased before it runs: should `fn` advance the clock itself, the nested call must not
        // find the same event again.
        m.events.erase(it);
        fn();
    }
    m.now_us = target;
}

// Multiplies first to keep the fraction: one second gives 18 ticks, not yet 19. The count starts
// at 0 on reset, whatever the time of day, and wraps at 65536.
uint16_t ticks() { return uint16_t(m.now_us * 1193182 / 65536 / 1000000); }

}  // namespace sim

using sim::m;

void sim_reset()
{
    sim::reset_files();
    // Rebuilt in place rather than assigned: `colour` points into the machine's own `guarded`, and
    // a copied pointer would lead into the temporary.
    m.~Machine();
    new (&m) sim::Machine();
    for (auto& v : sim::vectors)
        v = nullptr;
    for (int i = 0; i < 4; i++)
        m.uart[i].irq = COM_IRQS[i];
    // Has to follow the rebuild, which leaves the text buffers and guards zeroed.
    sim::blank_screen();
    sim_set_time(12, 0, 0);
}

void sim_set_time(int hour, int minute, int second)
{
    // Takes off the time already run, since dos_get_time adds it back: midnight set 5 seconds
    // after reset is stored as -5 seconds.
    m.start_tod_us = ((hour * 60LL + minute) * 60 + second) * 1000000 - m.now_us;
}
void sim_advance_ms(int64_t ms) { sim::advance_us(ms * 1000); }
int64_t sim_now_ms() { return m.now_us / 1000; }
int64_t sim_poll_calls() { return m.poll_calls; }
int64_t sim_idle_calls() { return m.idle_calls; }
// Events for the same millisecond run in the order they were added, as a multimap keeps equal
// keys.
void sim_at(int64_t at_ms, std::function<void()> fn) { m.events.emplace(at_ms, std::move(fn)); }
const std::vector<SimTone>& sim_tones() { return m.tones; }
const std::string& sim_console() { return m.console; }
const std::string& sim_log() { return m.session_log; }
const std::string& sim_notes() { return m.notes; }
void sim_console_input(const std::string& line) { m.input.push_back(line); }
int sim_shell_runs() { return m.shell_runs; }
void sim_on_shell(std::function<void()> fn) { m.shell = std::move(fn); }
void sim_shell(SimShell state) { m.shell_state = state; }

void platform_idle()
{
    m.idle_calls++;
    sim::advance_us(sim::TICK_US);
}

void platform_poll() { m.poll_calls++; }

void platform_ending()
{
    // The first call starts the period; repeated calls do not extend it.
    if (m.ending_since_us < 0)
        m.ending_since_us = m.now_us;
}
int platform_end_signal() { return 0; }  // no signals reach a simulated PC
int platform_ending_over() { return m.ending_since_us >= 0 && m.now_us - m.ending_since_us >= sim::ENDING_US; }

// Nobody watches a simulated PC; a node to pick is the test's.
int platform_session(int node, int pick, int, const char*) { return pick && m.picked_node ? m.picked_node : node; }

void sim_session_picks(int node) { m.picked_node = node; }

void cpu_disable()
{
    if (m.in_isr)
        sim::fault("cpu_disable inside an interrupt handler");
    if (m.irq_off)
        sim::fault("cpu_disable while interrupts are off: the pairs do not nest");
    m.log.push_back({true, SIM_CPU, 0});
    m.irq_off = true;
}
void cpu_enable()
{
    if (m.in_isr)
        sim::fault("cpu_enable inside an interrupt handler");
    if (!m.irq_off)
        sim::fault("cpu_enable while interrupts are on");
    m.log.push_back({true, SIM_CPU, 1});
    // Cleared before the delivery, which returns at once while interrupts are off.
    m.irq_off = false;
    sim::deliver_interrupts();
}
isr_fn cpu_get_vector(uint8_t n) { return sim::vectors[n]; }
void cpu_set_vector(uint8_t n, isr_fn handler) { sim::vectors[n] = handler; }

void speaker_tone(int hz) { m.tones.push_back({hz, sim_now_ms()}); }
void speaker_off() { m.tones.push_back({0, sim_now_ms()}); }

void dos_get_time(DosTime* t)
{
    // Wraps at midnight, and the second modulo keeps a negative sum in range. A `tod` of
    // 45,296,780,000 gives 12:34:56 and 78 hundredths.
    const int64_t tod = ((m.start_tod_us + m.now_us) % sim::DAY_US + sim::DAY_US) % sim::DAY_US;
    const int64_t s = tod / 1000000;
    t->hour = uint8_t(s / 3600);
    t->minute = uint8_t(s / 60 % 60);
    t->second = uint8_t(s % 60);
    t->hundredths = uint8_t(tod / 10000 % 100);
}

void dos_delay(int ms) { sim::advance_us(int64_t(ms) * 1000); }

// Nothing to run: the "shell" is whatever the test scheduled for it.
int dos_shell_enabled() { return m.shell_state != SimShell::OFF ? 1 : 0; }

int dos_run_shell()
{
    if (m.shell_state != SimShell::ON)
        return m.shell_state == SimShell::OFF ? 0 : -1;
    // Counted before the callback, which therefore sees its own run in sim_shell_runs.
    m.shell_runs++;
    if (m.shell)
        m.shell();
    return 0;
}

void dos_console_write(const char* text, size_t len) { m.console.append(text, len); }
void platform_log(const char* text) { m.session_log += std::string(text) + "\n"; }
void platform_note(const char* text) { m.notes += std::string(text) + "\n"; }
void platform_usage_error(const char* text) { m.console += text; }

char* dos_console_gets(char* buf, size_t size)
{
    if (m.input.empty())
        return nullptr;  // scripted input ran out: end of input
    std::string line = m.input.front();
    m.input.pop_front();
    // Leaves room for the terminating zero, so `size` must be at least 1. With `size` 4, HELLO
    // comes back as HEL and the rest is lost, the whole line having left the queue.
    if (line.size() > size - 1)
        line.resize(size - 1);
    memcpy(buf, line.c_str(), line.size() + 1);
    return buf;
}
