// The sysop's program on the door's terminal (dos_run_shell), and the same
// for a watcher, whose terminal is the sysop's by its nature.
#pragma once

namespace linux_host {
// Runs `program` (no arguments) interactively on the terminal, as
// dos_run_shell says.
int shell_run(const char* program);
// In `kelvane --watch`, when the door allowed the shell and the watcher
// asked for it: KELVANE_SHELL as the watcher has it, else its $SHELL, else
// /bin/sh.
int watcher_shell();
}  // namespace linux_host
