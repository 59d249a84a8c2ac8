// The sysop's command interpreter on the door's own terminal.
//
// The shell gets its own process group and the terminal's foreground, so
// that Ctrl-C and Ctrl-Z go to it and its jobs while the door waits in the
// background; then the door takes the foreground and the screen back.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/host/signals.h"
#include "platform/host/terminal.h"
#include "platform/host/wake.h"
#include "platform/host/watch.h"

namespace {
int TTY = STDIN_FILENO;  // the terminal the door's screen is on

// Between fork and exec: async-signal-safe calls only. `mask` is the mask
// to run with; SIGTTOU is still blocked here, so that taking the
// foreground from the background works.
[[noreturn]] void exec_shell(char* const argv[], const sigset_t& mask)
{
    setpgid(0, 0);
    tcsetpgrp(TTY, getpid());
    if (TTY != STDIN_FILENO) {
        for (int fd = 0; fd <= 2; fd++)
            dup2(TTY, fd);  // the sysop's terminal, never a caller's standard input/output
    }
    // The door ignores SIGPIPE, and whoever started it may have ignored the
    // keyboard's signals: the shell starts with the defaults.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGHUP, SIGTERM, SIGCHLD})
        sigaction(sig, &dfl, nullptr);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    close_range(3, ~0U, 0);  // the caller's line is not the shell's business
    execvp(argv[0], argv);
    _exit(127);
}

// Until the shell ends. A stopped shell (`suspend`, SIGSTOP) is continued:
// nothing but the door could, and the door only waits. A signal that ends
// the door hangs the shell up, as closing the terminal would.
void wait_for(pid_t pid)
{
    bool hung_up = false;
    for (;;) {
        int st;
        if (waitpid(pid, &st, WUNTRACED) < 0) {
            if (errno != EINTR)
                return;
            if (host::signal_pending() && !hung_up) {
                kill(-pid, SIGHUP);
                kill(-pid, SIGCONT);
                hung_up = true;
            }
            continue;
        }
        if (!WIFSTOPPED(st))
            return;
        tcsetpgrp(TTY, pid);
        kill(-pid, SIGCONT);
    }
}
}  // namespace

void dos_run_shell()
{
    const char* shell = getenv("SHELL");
    if (!shell || !*shell)
        shell = "/bin/sh";
    char* const argv[] = {const_cast<char*>(shell), const_cast<char*>("-i"), nullptr};
    if (host::watch_run_shell())
        return;

    TTY = host::term_tty();
    const pid_t door_group = getpgrp();
    if (tcgetpgrp(TTY) != door_group)  // no terminal, or not ours to give
        return;
    if (!host::term_suspend())
        return;
    sigset_t ttou, mask;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &mask);
    const pid_t pid = fork();
    if (pid == 0)
        exec_shell(argv, mask);
    if (pid > 0) {
        setpgid(pid, pid);  // here too: whichever of the two runs first
        tcsetpgrp(TTY, pid);
        wait_for(pid);
        tcsetpgrp(TTY, door_group);
    }
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    host::term_resume();
}
