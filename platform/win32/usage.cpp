#include "platform/usage.h"

const PlatformUsage platform_usage = {
    "",
    "Environment: KELVANE_COM1..KELVANE_COM4 (the line of COMn: any form --line\n"
    "takes), KELVANE_CHARSET (cp437, utf-8 or auto), KELVANE_TERM (ansi-bbs,\n"
    "xterm or auto), KELVANE_LOG, KELVANE_SHELL.\n",
    "Exit codes: 0 a session's end, 1 a start-up failure, 130 Ctrl-Break,\n"
    "129 the window closed, 143 logging off or shutting down.\n",
    "See README.md.\n",
};
