// Processor, clock, speaker, idle, shell and console services on the host.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>
#include <mutex>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/common/cp437.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/host/terminal.h"
#include "platform/host/ticks.h"
#include "platform/host/uart.h"
#include "platform/host/wake.h"
#include "platform/idle.h"
#include "platform/speaker.h"

namespace {
// Handlers are swapped with a release store and read with an acquire load, so a thread that picks
// up a new handler also sees what was set up before it was installed.
isr_fn vectors[256];
bool sounding = false;

// The result runs from 1 to 1000, never 0, so an idle wait based on it cannot become a busy loop:
// 250,000,000 ns into the second gives 750.
int64_t ms_to_next_second()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return 1000 - ts.tv_nsec / 1000000;
}
}  // namespace

// "Interrupts disabled" is the lock the serial link's thread takes around
// the handler.
void cpu_disable() { host::interrupt_lock().lock(); }
void cpu_enable() { host::interrupt_lock().unlock(); }

isr_fn cpu_get_vector(uint8_t n) { return __atomic_load_n(&vectors[n], __ATOMIC_ACQUIRE); }
void cpu_set_vector(uint8_t n, isr_fn handler) { __atomic_store_n(&vectors[n], handler, __ATOMIC_RELEASE); }

void dos_delay(int ms)
{
    host::term_paint();
    host::uart_flush();
    timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep writes the unslept time back into left, so a signal does not lengthen or shorten
    // the total delay.
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
        host::check_signal();
    host::ticks_after_wait();
    host::check_signal();
}

// Output goes out before the wait, since nothing here sends it during the sleep. The wait ends on
// a wake-up, a key, or the turn of the second at the latest.
void platform_idle()
{
    host::check_signal();
    host::term_paint();
    host::uart_flush();
    if (host::term_key_waiting())
        return;
    int64_t timeout = ms_to_next_second();
    if (host::uart_wants_ticks() && timeout > 55)
        timeout = 55;  // a status bit that only time changes: count real ticks
    pollfd fds[2] = {{host::wake_fd(), POLLIN, 0}, {host::term_key_fd(), POLLIN, 0}};
    poll(fds, fds[1].fd >= 0 ? 2 : 1, int(timeout));
    if (fds[1].fd >= 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)))
        host::term_keyboard_gone();  // or every later idle would return at once
    // poll reports a descriptor for as long as it stays readable, so an undrained wake-up would
    // end the next wait too.
    host::wake_drain();
    host::ticks_after_wait();
    host::check_signal();
}

// Only the step from silence to sound rings: 440 then 880 gives one bell, and 0 or less rearms it.
void speaker_tone(int hz)
{
    if (hz > 0 && !sounding)
        host::term_bell();
    sounding = hz > 0;
}
void speaker_off() { sounding = false; }

int dos_shell()
{
    const char* shell = getenv("SHELL");
    if (!shell || !*shell)
        shell = "/bin/sh";
    host::term_suspend();
    int status = -1;
    const pid_t pid = fork();
    if (pid == 0) {
        execl(shell, shell, "-i", static_cast<char*>(nullptr));
        // _exit keeps the child from running the parent's exit handlers or flushing its copied
        // stdio buffers.
        _exit(127);
    }
    if (pid > 0) {
        // The sysop's Ctrl-C belongs to the shell, not to the waiting door.
        struct sigaction ign = {}, old_int, old_quit;
        // Set after the fork, because ignored signals survive exec and the shell would inherit
        // them.
        ign.sa_handler = SIG_IGN;
        sigaction(SIGINT, &ign, &old_int);
        sigaction(SIGQUIT, &ign, &old_quit);
        int st;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        // Exit code 3 returns 3; a shell killed by a signal returns -1, as a failed fork does.
        status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    host::term_resume();
    return status;
}

void dos_console_write(const char* text, size_t len) { host::term_console_write(text, len); }

// A typed line arrives in UTF-8 and is kept in CP437, as the door shows it.
char* dos_console_gets(char* buf, size_t size)
{
    std::string line;
    int c;
    while ((c = getchar()) != EOF && c != '\n') {
        char32_t u = char32_t(c);
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Keeps the lead byte's payload: C3 A9 gives 3, then 3 << 6 | 29h = E9h.
        if (more)
            u = char32_t(c & (0x3F >> more));
        for (; more > 0 && (c = getchar()) != EOF && c != '\n'; more--)
            u = (u << 6) | char32_t(c & 0x3F);
        // A newline inside a sequence ends the line and drops the unfinished character.
        if (c == '\n' && more)
            break;
        line += char(cp437_from_unicode(u));
    }
    // A last line without a newline is still returned; an empty line gives "", not null.
    if (c == EOF && line.empty())
        return nullptr;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // The excess is already read and is lost, not left for the next call. size counts the
    // terminator and must be at least 1.
    if (line.size() > size - 1)
        line.resize(size - 1);
    memcpy(buf, line.c_str(), line.size() + 1);
    return buf;
}
