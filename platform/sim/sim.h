// Controls of the simulated PC, for tests. Everything starts as a PC with a
// VGA in mode 3 would, and sim_reset() brings it back there.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

void sim_reset();

// Video: the adapter answers the EGA query (VGA) or not (CGA, MONO).
enum class SimAdapter { VGA, CGA, MONO };
void sim_set_adapter(SimAdapter a, uint8_t mode);
uint8_t sim_video_mode();
int sim_mode_sets();  // how many times the mode was set
uint8_t* sim_text(uint16_t segment = 0xB800);
// The character at (row, col), 1-based, and its attribute.
char sim_char(int row, int col);
uint8_t sim_attr(int row, int col);
std::string sim_row_text(int row);  // the 80 characters of a row
// True while nothing was written around the colour text buffer.
bool sim_guards_intact();
void sim_cursor(int* row, int* col);  // 1-based
bool sim_cursor_hidden();
void sim_cursor_shape(uint8_t* start, uint8_t* end);

// Keyboard: BIOS codes, character in the low byte, scan code in the high.
// The buffer holds 15 keys: a key typed while it is full is dropped with a
// beep (a tone in sim_tones) and false is returned.
bool sim_push_key(uint16_t bios_code);
void sim_push_text(const std::string& s);
size_t sim_keys_waiting();
// No terminal to show the local screen on: bios_console_present says 0.
void sim_console_missing(bool missing);

// Virtual clock: moves only through sim_advance_ms, dos_delay and
// platform_idle (one timer tick per call).
void sim_set_time(int hour, int minute, int second);
void sim_advance_ms(int64_t ms);
int64_t sim_now_ms();          // since sim_reset
int64_t sim_idle_calls();
int64_t sim_poll_calls();  // platform_poll: the idle point without its wait
// Runs fn once the virtual clock reaches at_ms (since sim_reset).
void sim_at(int64_t at_ms, std::function<void()> fn);

// Port traffic, in order.
struct PortAccess {
    bool out;
    uint16_t addr;
    uint8_t value;
    bool operator==(const PortAccess&) const = default;
};
// cpu_disable and cpu_enable are logged too, as writes of 0 and 1 to SIM_CPU.
constexpr uint16_t SIM_CPU = 0xFFFF;
const std::vector<PortAccess>& sim_port_log();
void sim_clear_port_log();

// The speaker: each change, frequency or 0 for silence, at its time.
struct SimTone {
    int hz;
    int64_t at_ms;
};
const std::vector<SimTone>& sim_tones();

// The console: what was written, and lines for the local logon (none
// left: the end of input).
const std::string& sim_console();
void sim_console_input(const std::string& line);  // one line, without newline
// The node a session that picks its own is given (platform_session); 0, as
// at reset: the drop file's, as where no run directory is.
void sim_session_picks(int node);
// The session log: every line the door gave it, each ended by a newline.
const std::string& sim_log();
// The sysop's notes after console messages (platform_note), each ended by
// a newline; kept apart from the console's own text.
const std::string& sim_notes();

// The command interpreter: how many times it ran, and what it does while it
// runs (the sysop's commands, the caller typing, time passing).
int sim_shell_runs();
void sim_on_shell(std::function<void()> fn);
// Whether the sysop allowed it (as KELVANE_SHELL would): not at reset. A
// shell that cannot be started counts no run and does nothing.
enum class SimShell { OFF, ON, CANNOT_START };
void sim_shell(SimShell state);

// The UART on COMn. Received bytes raise the interrupt as the hardware
// would: IER bit 0, MCR OUT2, the controller's mask and interrupts enabled.
void sim_uart_receive(const std::string& bytes, int com = 1);
const std::string& sim_uart_sent(int com = 1);
void sim_uart_clear_sent(int com = 1);
void sim_uart_set_cts(bool on, int com = 1);
void sim_uart_set_dcd(bool on, int com = 1);
void sim_uart_set_stuck(bool stuck, int com = 1);  // THRE never comes back
void sim_uart_set_irq(int irq, int com = 1);        // the line the card is set to
size_t sim_uart_pending(int com = 1);               // received, not yet read by the driver
void sim_link_missing(int com, bool missing);
void sim_link_named(int com, bool named);  // as a KELVANE_COMn setting would
void sim_link_xterm(int com, bool xterm);  // as KELVANE_TERM=xterm would
// The drop file's handle COMn was bound to (kind 0: none).
void sim_link_bound(int com, int* kind, int32_t* handle);

// Files are real files (in a test's directory), read through the faults a
// test injects by name: the last part of the path, in any letter case. A
// fault holds for every later open of the name until sim_reset, which also
// closes whatever the door left open.
enum class SimFileFault {
    NONE,
    MISSING,          // nothing exists under the name
    UNOPENABLE,       // it exists, but opening it fails
    READ_ERROR,       // reading fails once `at` bytes were read
    READ_ERROR_ONCE,  // one read fails once `at` bytes were read; the reads after it go on
    CUT_SHORT,        // the file ends after `at` bytes, as one cut while read
    SHORT_READS,      // each read gives at most `at` bytes (at least 1)
    CLOSE_FAILS,      // closing it reports a failure
};
void sim_file_fault(const std::string& name, SimFileFault fault, size_t at = 0);
int sim_files_open();  // opened and not yet closed
