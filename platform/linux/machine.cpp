// Processor, clock, speaker, idle and console services on the host.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <mutex>
#include <poll.h>
#include <unistd.h>

#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/linux/day_clock.h"
#include "platform/linux/signals.h"
#include "platform/linux/start_up.h"
#include "platform/linux/terminal.h"
#include "platform/linux/ticks.h"
#include "platform/linux/com_ports.h"
#include "platform/linux/wake.h"
#include "platform/linux/watch.h"
#include "platform/real_hosts/interrupt_pairs.h"
#include "platform/idle.h"
#include "platform/log.h"
#include "platform/speaker.h"

namespace {
isr_fn vectors[256];
bool sounding = false;
}  // namespace

// "Interrupts disabled" is the lock the serial link's thread takes around
// the handler; the rule on its use is both real hosts'.
void cpu_disable()
{
    real_hosts::disabling();
    host::interrupt_lock().lock();
}
void cpu_enable()
{
    real_hosts::enabling();
    host::interrupt_lock().unlock();
}

void host::run_handler(isr_fn handler)
{
    interrupt_lock().enter_handler();
    real_hosts::as_handler(handler);
    interrupt_lock().leave_handler();
}

isr_fn cpu_get_vector(uint8_t n) { return __atomic_load_n(&vectors[n], __ATOMIC_ACQUIRE); }
void cpu_set_vector(uint8_t n, isr_fn handler) { __atomic_store_n(&vectors[n], handler, __ATOMIC_RELEASE); }

// The caller's bytes go first, then the screens that show them.
void dos_delay(int ms)
{
    host::uart_flush();
    host::term_paint();
    host::watch_screen();
    timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
        host::check_signal();
    host::ticks_after_wait();
    host::check_signal();
}

namespace {
// The idle point's work before its wait: true when something came that a
// waiting loop looks at; `screen_due` is when the watchers' screen is due.
// The caller's answer goes on the line before the screens are painted.
bool idle_point_news(int* screen_due)
{
    host::check_signal();
    host::term_check_stop();
    host::uart_door_idle();  // it has read what it takes now
    host::start_up_over();  // once: a door whose first page has come can be watched
    const bool room = host::uart_flush();  // a transmitter with room again is news too
    const bool news = host::term_key_news();  // before the paint: a resize is taken in here
    host::term_paint();
    *screen_due = host::watch_screen();
    return news || room;
}
}  // namespace

void platform_poll()
{
    int screen_due;
    idle_point_news(&screen_due);
}

// A key that waits already is no news: only a new one ends the wait.
void platform_idle()
{
    int screen_due;
    if (idle_point_news(&screen_due))
        return;
    int64_t timeout = host::ms_to_next_second();
    if (host::uart_wants_ticks() && timeout > 55)
        timeout = 55;  // a status bit that only time changes: count real ticks
    const int64_t ending = host::ending_left_ms();
    if (ending > 0 && timeout > ending)
        timeout = ending;
    if (screen_due >= 0 && timeout > screen_due)
        timeout = screen_due;
    // A negative descriptor (no keyboard) is left out by poll.
    pollfd fds[2 + host::WATCH_POLL_FDS] = {{host::wake_fd(), POLLIN, 0}, {host::term_key_fd(), POLLIN, 0}};
    const int watched = host::watch_poll_fds(fds + 2, host::WATCH_POLL_FDS);
    const int ready = poll(fds, 2 + nfds_t(watched), int(timeout));
    if (ready <= 0 || (fds[1].revents & POLLIN))
        host::term_keys_maybe();  // a key, or a signal (a resize) or time: ncurses looks
    host::watch_polled(fds + 2, watched);
    if (fds[1].fd >= 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)))
        host::term_keyboard_gone();  // or every later idle would return at once
    if (fds[0].revents & POLLIN)
        host::wake_drain();
    host::ticks_after_wait();
    host::check_signal();
}

void speaker_tone(int hz)
{
    if (hz > 0 && !sounding)
        host::term_bell();
    sounding = hz > 0;
}
void speaker_off() { sounding = false; }

void dos_console_write(const char* text, size_t len) { host::term_console_write(text, len); }

void platform_note(const char* text)
{
    const std::string line = std::string(text) + "\n";
    host::term_console_write(line.data(), line.size());
}
