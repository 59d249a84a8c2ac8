// The program the sysop allows Alt-D to run, as every host reads it.
#pragma once

// KELVANE_SHELL: the program, found through the search path and run with no
// arguments. Null when it is unset or empty: the shell is not enabled.
const char* shell_setting();
