// The sysop's command shell: Alt-D.
#pragma once
#include <cstdint>

#include "console/screen.h"

extern uint8_t shell_screen[SCR_BYTES];  // the screen as the sysop left it

void dos_shell();
