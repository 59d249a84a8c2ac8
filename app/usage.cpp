/*
 * Answers the command-line questions that need no session and words the refusal of a bad command
 * line. The shared text is kept here, while platform_usage supplies the parts that differ by
 * platform, which are spliced in at fixed places. Help and version go to standard output through
 * printf; a refusal is formatted into a local buffer and handed to platform_usage_error.
 */
#include "app/usage.h"

#include <cstdio>
#include <cstring>

#include "platform/options.h"
#include "platform/usage.h"

// Looks at argv[1] alone: "kelvane door.cfg --help" returns false here. The argc test comes first
// so that strcmp is not given a missing argument.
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
    // The six %s take the arguments in the order listed at the end. Option lines follow line_forms
    // and options directly, so those strings must bring their own final newline.
    printf("Usage: kelvane [OPTION]... CONFIG-FILE [LOCAL | IRQ]\n"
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
           "Options, before or after the arguments (\"--\" ends them); each wins over\n"
           "its environment variable:\n"
           "  --line LINK      the caller's line, for the port the drop file names\n"
           "                   (KELVANE_COMn): %s"
           "  --drop PATH      the drop file itself or its directory (instead of\n"
           "                   configuration line 2)\n"
           "  --node N         the node; DORINFOn.DEF is read before DORINFO1.DEF;\n"
           "                   auto: the lowest node no running door holds\n"
           "%s"
           "  --charset NAME   the caller's character set (KELVANE_CHARSET)\n"
           "  --term NAME      the caller's kind of terminal (KELVANE_TERM)\n"
           "  --log FILE       the session log (KELVANE_LOG)\n"
           "  --shell PROGRAM  lets the sysop's Alt-D run PROGRAM (KELVANE_SHELL)\n"
           "\n"
           "%s"
           "\n"
           "%s"
           "%s",
           u.synopsis, u.line_forms, u.options, u.environment, u.exit_codes, u.more);
    return true;
}

void door_usage_error(const char* why)
{
    char text[512];
    // snprintf cuts the message at 511 characters; an overlong reason costs the usage lines after
    // it, not its own beginning.
    snprintf(text, sizeof text,
             "kelvane: %s\n"
             "Usage: kelvane [OPTION]... CONFIG-FILE [LOCAL | IRQ]\n"
             "Try 'kelvane --help'.\n",
             why);
    platform_usage_error(text);
}
