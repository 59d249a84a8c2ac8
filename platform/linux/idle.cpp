// The main flow's idle point and the DOS delay: what goes out before a
// wait, and what ends it.
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>

#include "platform/dos.h"
#include "platform/idle.h"
#include "platform/linux/day_clock.h"
#include "platform/linux/linux_ports.h"
#include "platform/linux/signals.h"
#include "platform/linux/start_up.h"
#include "platform/linux/terminal.h"
#include "platform/linux/ticks.h"
#include "platform/linux/wake.h"
#include "platform/linux/watch.h"

// The caller's bytes go first, then the screens that show them.
void dos_delay(int ms)
{
    linux_host::tx_queues_flush();
    linux_host::term_paint();
    linux_host::watch_screen();
    timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
        linux_host::check_signal();
    linux_host::ticks_after_wait();
    linux_host::check_signal();
}

namespace {
// The idle point's work before its wait: true when something came that a
// waiting loop looks at; `screen_due` is when the watchers' screen is due.
// The caller's answer goes on the line before the screens are painted.
bool idle_point_news(int* screen_due)
{
    linux_host::check_signal();
    linux_host::term_check_stop();
    linux_host::uart_door_idle();  // it has read what it takes now
    linux_host::start_up_over();  // once: what the first byte did not need
    const bool room = linux_host::tx_queues_flush();  // a transmitter with room again is news too
    const bool news = linux_host::term_key_news();  // before the paint: a resize is taken in here
    linux_host::term_paint();
    *screen_due = linux_host::watch_screen();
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
    int64_t timeout = linux_host::ms_to_next_second();
    if (linux_host::tx_queues_want_ticks() && timeout > 55)
        timeout = 55;  // a status bit that only time changes: count real ticks
    const int64_t ending = linux_host::ending_left_ms();
    if (ending > 0 && timeout > ending)
        timeout = ending;
    if (screen_due >= 0 && timeout > screen_due)
        timeout = screen_due;
    // A negative descriptor (no keyboard) is left out by poll.
    pollfd fds[2 + linux_host::WATCH_POLL_FDS] = {{linux_host::wake_fd(), POLLIN, 0}, {linux_host::term_key_fd(), POLLIN, 0}};
    const int watched = linux_host::watch_poll_fds(fds + 2, linux_host::WATCH_POLL_FDS);
    const int ready = poll(fds, 2 + nfds_t(watched), int(timeout));
    if (ready <= 0 || (fds[1].revents & POLLIN))
        linux_host::term_keys_maybe();  // a key, or a signal (a resize) or time: ncurses looks
    linux_host::watch_polled(fds + 2, watched);
    if (fds[1].fd >= 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)))
        linux_host::term_keyboard_gone();  // or every later idle would return at once
    if (fds[0].revents & POLLIN)
        linux_host::wake_drain();
    linux_host::ticks_after_wait();
    linux_host::check_signal();
}
