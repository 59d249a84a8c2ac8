#include "app/usage.h"

#include <cstdio>
#include <cstring>

bool door_usage(int argc, char** argv)
{
    if (argc < 2)
        return false;
    if (strcmp(argv[1], "--version") == 0) {
        printf("Kelvane v%s\n", KELVANE_VERSION);
        return true;
    }
    if (strcmp(argv[1], "--help") != 0)
        return false;
    printf("Usage: kelvane [OPTION]... CONFIG-FILE [LOCAL | IRQ]\n"
           "       kelvane --help | --version\n"
           "       kelvane --watch [NODE]   watch a running door (Ctrl-] detaches)\n"
           "\n"
           "Kelvane, a BBS door: a tutorial on the LHA archiver.\n"
           "\n"
           "  CONFIG-FILE  five lines: BBS type, drop-file directory, sysop's name,\n"
           "               BBS name, locked speed (0: the caller's)\n"
           "  LOCAL        a local session: asks for the user's name, reads no drop file\n"
           "  IRQ          0-15, a non-standard interrupt for the serial port\n"
           "\n"
           "Options, before or after the arguments (\"--\" ends them); each wins over\n"
           "its environment variable:\n"
           "  --line LINK      the caller's line, for the port the drop file names\n"
           "                   (KELVANE_COMn): a device, stdio, fd:N, telnet:N,\n"
           "                   tcp:HOST:PORT or telnet-tcp:HOST:PORT\n"
           "  --drop PATH      the drop file itself or its directory (instead of\n"
           "                   configuration line 2)\n"
           "  --node N         the node; DORINFOn.DEF is read before DORINFO1.DEF\n"
           "  --console TTY    the sysop's terminal (KELVANE_CONSOLE)\n"
           "  --charset NAME   the caller's character set (KELVANE_CHARSET)\n"
           "  --term NAME      the caller's kind of terminal (KELVANE_TERM)\n"
           "  --run-dir DIR    where the watch sockets are (KELVANE_RUN_DIR)\n"
           "  --log FILE       the session log (KELVANE_LOG)\n"
           "  --shell PROGRAM  lets the sysop's Alt-D run PROGRAM (KELVANE_SHELL)\n"
           "\n"
           "Environment: KELVANE_COM1..KELVANE_COM4 (the device of COMn, default\n"
           "/dev/ttyS0..3, or stdio, fd:N, telnet:N), KELVANE_CONSOLE, KELVANE_RUN_DIR,\n"
           "KELVANE_CHARSET (cp437 or utf-8), KELVANE_TERM (ansi-bbs or xterm).\n"
           "\n"
           "Exit codes: 0 a session's end, 1 a start-up failure, 128+N signal N.\n"
           "See kelvane(1).\n");
    return true;
}

void door_usage_error(const char* why)
{
    fprintf(stderr, "kelvane: %s\n"
                    "Usage: kelvane [OPTION]... CONFIG-FILE [LOCAL | IRQ]\n"
                    "Try 'kelvane --help'.\n", why);
}
