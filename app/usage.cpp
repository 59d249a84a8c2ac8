#include "app/usage.h"

#include <cstdio>
#include <cstring>

#include "platform/usage.h"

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
    const PlatformUsage& u = platform_usage;
    printf("Usage: kelvane CONFIG-FILE [LOCAL | IRQ]\n"
           "       kelvane --help | --version\n"
           "%s"
           "\n"
           "Kelvane, a BBS door: a tutorial on the LHA archiver.\n"
           "\n"
           "  CONFIG-FILE  five lines: BBS type, drop-file directory, sysop's name,\n"
           "               BBS name, locked speed (0: the caller's)\n"
           "  LOCAL        a local session: asks for the user's name, reads no drop file\n"
           "  IRQ          0-15, a non-standard interrupt for the serial port\n"
           "\n"
           "%s"
           "\n"
           "%s"
           "%s",
           u.synopsis, u.environment, u.exit_codes, u.more);
    return true;
}
