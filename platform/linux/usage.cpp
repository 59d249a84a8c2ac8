#include "platform/usage.h"

const PlatformUsage platform_usage = {
    "       kelvane --watch [NODE]   watch a running door (Ctrl-] detaches)\n",
    "Environment: KELVANE_COM1..KELVANE_COM4 (the line of COMn, default\n"
    "/dev/ttyS0..3, or any form --line takes), KELVANE_CONSOLE, KELVANE_RUN_DIR,\n"
    "KELVANE_CHARSET (cp437, utf-8 or auto), KELVANE_TERM (ansi-bbs, xterm or\n"
    "auto), KELVANE_LOG, KELVANE_SHELL.\n",
    "Exit codes: 0 a session's end, 1 a start-up failure, 128+N signal N.\n",
    "See kelvane(1).\n",
};
