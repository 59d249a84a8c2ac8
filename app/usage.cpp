#include "app/usage.h"

#include <cstdio>
#include <cstring>

#include "platform/options.h"
#include "platform/usage.h"

namespace {
constexpr int HELP_COLUMN = 24;  // where each option's text starts

// An option's lines: its forms, then its text, each further line indented.
void print_option(const DoorOption& o)
{
    char forms[HELP_COLUMN + 1];
    char letter[5] = "    ";
    if (o.letter)
        snprintf(letter, sizeof letter, "-%c, ", o.letter);
    snprintf(forms, sizeof forms, "  %s%s%s%s", letter, o.name, o.value ? " " : "", o.value ? o.value : "");
    printf("%-*s", HELP_COLUMN, forms);
    for (const char* p = o.help; *p; p++) {
        putchar(*p);
        if (*p == '\n')
            printf("%*s", HELP_COLUMN, "");
    }
    putchar('\n');
}

// The settings file's paragraph: where it is and the names it takes.
void print_settings()
{
    if (DEFAULT_SETTINGS)
        printf("Settings file: %s when it exists, or the one\n--settings names.\n", DEFAULT_SETTINGS);
    else
        printf("Settings file: the one --settings names.\n");
    printf("Its lines are NAME = VALUE, each as the option --NAME:\n ");
    for (int i = 0; i < door_option_count; i++)
        if (door_options[i].in_settings)
            printf(" %s", door_options[i].name + 2);
    printf("\nand comment lines starting with '#'. Options and the environment win over it.\n");
}
}  // namespace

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
           "its environment variable:\n",
           u.synopsis);
    for (int i = 0; i < door_option_count; i++)
        print_option(door_options[i]);
    printf("\n");
    print_settings();
    printf("\n"
           "%s"
           "\n"
           "%s"
           "%s",
           u.environment, u.exit_codes, u.more);
    return true;
}

void door_usage_error(const char* why)
{
    char text[512];
    snprintf(text, sizeof text,
             "kelvane: %s\n"
             "Usage: kelvane [OPTION]... CONFIG-FILE [LOCAL | IRQ]\n"
             "Try 'kelvane --help'.\n",
             why);
    platform_usage_error(text);
}
