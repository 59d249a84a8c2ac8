// Signals on the host.
//
// A signal that asks the door to end (SIGTERM from the BBS, SIGHUP, SIGXCPU
// from a CPU limit, ...) is noted and acted on at the next idle point: the
// door ends through exit, so its exit handler resets the caller and the
// terminal is given back. A fault of the program itself (a bad address,
// abort) cannot trust the door's state: the terminal is given back from the
// handler and the signal then takes its course.
#include "platform/linux/signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "platform/linux/linux_ports.h"
#include "platform/linux/mono_clock.h"
#include "platform/linux/terminal.h"
#include "platform/linux/wake.h"
#include "platform/linux/watch.h"
#include "platform/idle.h"

namespace linux_host {
namespace {

// A door that has not ended this long after a signal is stuck somewhere
// no idle point reaches: it is ended from the handler.
constexpr unsigned BACKSTOP_S = 4;

volatile sig_atomic_t pending = 0;   // the signal to act on
int end_signal = 0;                  // the one acted on
volatile sig_atomic_t ending = 0;    // no signal ends the door again
volatile sig_atomic_t backstop = 0;  // the alarm is the backstop's
int64_t ending_since_ms = -1;
volatile sig_atomic_t hup_is_carrier = 0;  // the caller is on the door's own terminal

// The signals a fault of an instruction, or abort, raises, and the action
// the door found on each (the default, or a sanitizer's report). Every
// other signal it handles it found at its default, since no handler
// outlives exec: only these few actions are kept.
const int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
struct sigaction found[sizeof fault_signals / sizeof fault_signals[0]];

struct sigaction* found_for(int sig)
{
    for (size_t i = 0; i < sizeof fault_signals / sizeof fault_signals[0]; i++)
        if (fault_signals[i] == sig)
            return &found[i];
    return nullptr;
}

// Raised by the program itself: a fault of an instruction, or abort.
bool is_fault(int sig, const siginfo_t* info)
{
    return found_for(sig) && (info->si_code > 0 || info->si_pid == getpid());
}

// SIGPIPE and SIGXFSZ as the kernel raises them at the door's own write
// (a reader gone, a file-size limit): that write fails with EPIPE or EFBIG
// and the door deals with it where it writes: a caller's line gone is a
// lost carrier, a console gone or a full log goes on without them. Sent by
// another process they end the door like every other signal.
bool is_write_report(int sig, const siginfo_t* info)
{
    return (sig == SIGPIPE || sig == SIGXFSZ) && info->si_code == SI_USER && info->si_pid == getpid();
}

// The action the door found (the default, or a sanitizer's report) takes
// over. A fault returns to its instruction and is raised again; a signal
// blocked here arrives as soon as the handler returns.
void die_by(int sig)
{
    term_crash_restore();
    watch_crash_cleanup();
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    const struct sigaction* was = found_for(sig);
    sigaction(sig, was ? was : &dfl, nullptr);
    raise(sig);
}

void on_signal(int sig, siginfo_t* info, void*)
{
    const int saved_errno = errno;  // the flow it interrupts may be about to read it
    if (sig == SIGALRM && backstop) {
        die_by(pending);
        return;
    }
    if (is_fault(sig, info)) {
        die_by(sig);
        return;
    }
    if (ending)
        return;  // already ending, within its bound
    if (is_write_report(sig, info)) {
        errno = saved_errno;
        return;
    }
    if (sig == SIGHUP && hup_is_carrier) {
        uart_stdio_hung_up();  // the door sees carrier loss and ends as it does for that
        errno = saved_errno;
        return;
    }
    if (!pending) {
        pending = sig;
        backstop = 1;
        alarm(BACKSTOP_S);
    }
    wake_up();
    errno = saved_errno;
}

// Every signal whose default action ends the process, in two parts. Set
// before anything else: those that end a door during its start-up (the
// BBS's SIGTERM or SIGHUP, the sysop's Ctrl-C or Ctrl-\, a CPU limit),
// the backstop's alarm, and the program's own faults.
const int start_signals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXCPU, SIGALRM, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS,
};
// Held until the first idle point and set then, with the real-time ones:
// nobody sends them to a door that is starting, and the kernel's own
// (SIGPIPE, SIGXFSZ at a write) are still known for what they are when
// they arrive then.
const int later_signals[] = {SIGUSR1, SIGUSR2, SIGPIPE, SIGSTKFLT, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR};

// One call a signal: set, and put back the few that were ignored. The
// signals are blocked meanwhile, so an ignored one that comes in between
// is still ignored.
void handle(int sig, const struct sigaction& sa)
{
    struct sigaction other;
    struct sigaction* was = found_for(sig);
    if (!was)
        was = &other;
    if (sigaction(sig, &sa, was) == 0 && was->sa_handler == SIG_IGN)
        sigaction(sig, was, nullptr);  // ignored by whoever started the door: it stays so
}

struct sigaction ending_action()
{
    struct sigaction sa = {};
    sa.sa_sigaction = on_signal;
    sa.sa_flags = SA_SIGINFO;  // no SA_RESTART: a console read or a wait returns to look
    sigemptyset(&sa.sa_mask);
    return sa;
}

sigset_t held_at_start;
bool finished = true;

}  // namespace

// The signals that end a starting door, set before anything else; the
// others are held until the first idle point (signals_finish), after the
// first byte has gone to the caller: one that comes meanwhile waits and
// then ends the door as any other does.
void signals_setup()
{
    if (term_caller_on_stdio())
        hup_is_carrier = 1;
    const struct sigaction sa = ending_action();
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    for (int sig : start_signals)
        handle(sig, sa);
    held_at_start = before;
    sigset_t still = before;
    for (int sig : later_signals)
        sigaddset(&still, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        sigaddset(&still, sig);
    finished = false;
    sigprocmask(SIG_SETMASK, &still, nullptr);
}

void signals_finish()
{
    if (finished)
        return;
    finished = true;
    const struct sigaction sa = ending_action();
    for (int sig : later_signals)
        handle(sig, sa);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        handle(sig, sa);
    sigprocmask(SIG_SETMASK, &held_at_start, nullptr);  // one that waited arrives now
}

// Ends through exit so that the door's exit handler and the terminal's
// give-back run, with the shell's convention for a death by signal.
void check_signal()
{
    if (pending && !ending) {
        const int sig = pending;
        end_signal = sig;
        platform_ending();
        exit(128 + sig);
    }
}

void signals_hup_is_carrier() { hup_is_carrier = 1; }

bool signal_pending() { return pending && !ending; }

void terminal_hung_up() { raise(SIGHUP); }

int64_t ending_left_ms()
{
    if (ending_since_ms < 0)
        return -1;
    const int64_t left = ending_since_ms + ENDING_MS - mono_ms();
    return left > 0 ? left : 0;
}

}  // namespace linux_host

void platform_ending()
{
    if (linux_host::ending_since_ms < 0)
        linux_host::ending_since_ms = linux_host::mono_ms();
    linux_host::ending = 1;
}

int platform_end_signal() { return linux_host::end_signal; }

int platform_ending_over() { return linux_host::ending_left_ms() == 0 ? 1 : 0; }
