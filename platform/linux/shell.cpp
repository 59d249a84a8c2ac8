// The sysop's command interpreter on the door's own terminal, when the
// sysop allowed one.
//
// The shell gets its own process group and the terminal's foreground, so
// that Ctrl-C and Ctrl-Z go to it and its jobs while the door waits in the
// background; then the door takes the foreground and the screen back.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/common/shell_setting.h"
#include "platform/dos.h"
#include "platform/linux/shell.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal.h"
#include "platform/linux/linux_ports.h"
#include "platform/linux/wake.h"
#include "platform/linux/watch.h"

namespace {
int TTY = STDIN_FILENO;  // the terminal the door's screen is on

// Between fork and exec: async-signal-safe calls only. `mask` is the mask
// to run with; SIGTTOU is still blocked here, so that taking the
// foreground from the background works. `report` gets errno when the
// program cannot be started; it closes by itself when it is.
[[noreturn]] void exec_shell(char* const argv[], const sigset_t& mask, int report)
{
    setpgid(0, 0);
    tcsetpgrp(TTY, getpid());
    if (TTY != STDIN_FILENO) {
        for (int fd = 0; fd <= 2; fd++)
            dup2(TTY, fd);  // the sysop's terminal, never a caller's standard input/output
    }
    // Whoever started the door may have ignored SIGPIPE or the keyboard's
    // signals: the shell starts with the defaults.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGHUP, SIGTERM, SIGCHLD})
        sigaction(sig, &dfl, nullptr);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    dup2(report, 3);
    fcntl(3, F_SETFD, FD_CLOEXEC);
    close_range(4, ~0U, 0);  // the caller's line is not the shell's business
    execvp(argv[0], argv);
    const int err = errno;
    if (write(3, &err, sizeof err) < 0) {
    }
    _exit(127);
}

// Whether the program started: false when the child said why it could not
// (and has then been reaped).
bool started(pid_t pid, int report)
{
    int err = 0;
    ssize_t n;
    while ((n = read(report, &err, sizeof err)) < 0 && errno == EINTR) {
    }
    if (n != sizeof err)
        return true;
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return false;
}

// A shell hung up by the door's ending that lives on (trap '' HUP, or an
// interactive shell's own SIGTERM immunity) is ended harder, well within
// the ending's bound: SIGTERM after half a second, SIGKILL after another.
constexpr timespec POLL_STEP = {0, 10 * 1000 * 1000};
constexpr int STEPS_TO_TERM = 50;
constexpr int STEPS_TO_KILL = 100;

// Until the shell ends. A stopped shell (`suspend`, SIGSTOP) is continued:
// nothing but the door could, and the door only waits. A signal that ends
// the door hangs the shell up, as closing the terminal would; its group is
// then sent SIGTERM and, last, SIGKILL, until it has ended.
void wait_for(pid_t pid)
{
    int steps = -1;  // polls since the hang-up
    for (;;) {
        int st;
        const pid_t got = waitpid(pid, &st, WUNTRACED | (steps < 0 ? 0 : WNOHANG));
        if (got < 0 && errno != EINTR)
            return;
        if (got == pid) {
            if (!WIFSTOPPED(st))
                return;
            if (steps < 0)
                tcsetpgrp(TTY, pid);
            kill(-pid, SIGCONT);
            continue;
        }
        if (!linux_host::signal_pending())
            continue;
        if (steps < 0) {
            kill(-pid, SIGHUP);
            kill(-pid, SIGCONT);
        } else if (steps == STEPS_TO_TERM) {
            kill(-pid, SIGTERM);
            kill(-pid, SIGCONT);
        } else if (steps == STEPS_TO_KILL) {
            kill(-pid, SIGKILL);
        }
        steps++;
        nanosleep(&POLL_STEP, nullptr);
    }
}
}  // namespace

namespace linux_host {
// The program on the door's terminal: see dos_run_shell.
int shell_run(const char* program)
{
    char* const argv[] = {const_cast<char*>(program), nullptr};
    TTY = term_tty();
    const pid_t door_group = getpgrp();
    if (tcgetpgrp(TTY) != door_group)  // no terminal, or not ours to give
        return 0;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return -1;
    if (!term_suspend()) {
        close(report[0]);
        close(report[1]);
        return 0;
    }
    sigset_t ttou, mask;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &mask);
    const pid_t pid = fork();
    if (pid == 0)
        exec_shell(argv, mask, report[1]);
    close(report[1]);
    bool ran = false;
    if (pid > 0) {
        setpgid(pid, pid);  // here too: whichever of the two runs first
        tcsetpgrp(TTY, pid);
        ran = started(pid, report[0]);
        if (ran)
            wait_for(pid);
        tcsetpgrp(TTY, door_group);
    }
    close(report[0]);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    term_resume();
    return ran ? 0 : -1;
}

int watcher_shell()
{
    const char* program = shell_setting();
    if (!program)
        program = getenv("SHELL");
    return shell_run(program && *program ? program : "/bin/sh");
}
}  // namespace linux_host

int dos_shell_enabled() { return shell_setting() ? 1 : 0; }

int dos_run_shell()
{
    linux_host::tx_queues_flush();  // the caller's last words before the wait
    const char* program = shell_setting();
    if (!program)
        return 0;
    if (linux_host::watch_run_shell())
        return 0;  // the watcher that asked runs it, in its own terminal
    return linux_host::shell_run(program);
}
