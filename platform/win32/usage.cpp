#include "platform/usage.h"

const PlatformUsage platform_usage = {
    "",
    "Environment: KELVANE_COM1..KELVANE_COM4 (the line of COMn: another port\n"
    "such as COM12, or socket:N, telnet:N or comm:N for an inherited handle N),\n"
    "KELVANE_CHARSET (cp437 or utf-8), KELVANE_TERM (ansi-bbs or xterm).\n",
    "Exit codes: 0 a session's end, 1 a start-up failure, 130 Ctrl-Break,\n"
    "129 the window closed, 143 logging off or shutting down.\n",
    "See README.md.\n",
};
