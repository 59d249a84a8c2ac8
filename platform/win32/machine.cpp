// Processor, delay, idle, speaker and console services on Windows.
#include <windows.h>

#include <atomic>
#include <string>

#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/idle.h"
#include "platform/log.h"
#include "platform/real_hosts/interrupt_pairs.h"
#include "platform/speaker.h"
#include "platform/win32/clock.h"
#include "platform/win32/console.h"
#include "platform/win32/windows_ports.h"
#include "platform/win32/wake.h"

namespace {
std::atomic<isr_fn> vectors[256];
bool sounding = false;
}  // namespace

// "Interrupts disabled" is the lock the link threads take around the
// handler; the rule on its use is both real hosts'.
void cpu_disable()
{
    real_hosts::disabling();
    win32::interrupt_lock().lock();
}
void cpu_enable()
{
    real_hosts::enabling();
    win32::interrupt_lock().unlock();
}

isr_fn cpu_get_vector(uint8_t n) { return vectors[n].load(std::memory_order_acquire); }
void cpu_set_vector(uint8_t n, isr_fn handler) { vectors[n].store(handler, std::memory_order_release); }

void dos_delay(int ms)
{
    win32::con_paint();
    WaitForSingleObject(win32::quit_event(), DWORD(ms < 0 ? 0 : ms));  // Ctrl-Break ends the wait
    win32::check_quit();
}

void platform_poll()
{
    win32::check_quit();
    win32::con_paint();
    bios_key_peek();  // takes in what was typed
}

void platform_idle()
{
    win32::check_quit();
    win32::con_paint();
    if (bios_key_peek())
        return;
    int timeout = win32::ms_to_next_second();
    if (win32::tx_queues_want_ticks() && timeout > 55)
        timeout = 55;  // a status bit that only time changes: count real ticks
    const HANDLE waits[2] = {win32::wake_event(), win32::con_key_handle()};
    WaitForMultipleObjects(waits[1] ? 2 : 1, waits, FALSE, DWORD(timeout));
    win32::check_quit();
}

void speaker_tone(int hz)
{
    if (hz > 0 && !sounding)
        win32::con_bell();
    sounding = hz > 0;
}
void speaker_off() { sounding = false; }

void dos_console_write(const char* text, size_t len) { win32::con_write(text, len); }

void platform_note(const char* text)
{
    const std::string line = std::string(text) + "\n";
    win32::con_write(line.data(), line.size());
}

char* dos_console_gets(char* buf, size_t size) { return win32::con_read_line(buf, size) ? buf : nullptr; }
