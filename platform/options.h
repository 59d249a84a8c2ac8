// The command line's options, the same on every host. A BBS's door entry
// is one command line, often with no way to set the environment and room
// for 80 to 100 characters: each setting the environment gives has an
// option, long and short, that wins over its variable; two more say where
// the drop file is and which node this is, so that one configuration file
// serves every node; and the settings every entry of a BBS shares may
// stand in one settings file instead.
#pragma once

struct DoorOptions {
    int argc;          // the program's name and the positional arguments, in order
    char** argv;       // argv itself, reordered; argv[argc] is null
    const char* drop;  // --drop: a drop file or its directory; null when not given
    int drop_is_file;  // 1: the file itself
    int node;          // --node; 0 when not given, NODE_AUTO for "auto"
};

// What an option does.
enum class OptionKind {
    Variable,  // sets its environment variable
    Line,      // the line of every COM port (KELVANE_COM1-4)
    Drop,
    Node,
    Settings,  // names the settings file
    Command,   // --help or --version: the first of them is what the door does
};

// One option: the single source of its parsing and of its lines in --help.
// Its fields in the order a row of the table reads; a dozen rows, so the
// padding costs nothing.
struct DoorOption {  // NOLINT(clang-analyzer-optin.performance.Padding)
    const char* name;   // the long form, "--line"
    char letter;        // the short form's letter ('l': "-l"); 0 for none
    const char* value;  // what it takes, as --help names it; null: nothing
    OptionKind kind;
    const char* var;    // the variable a Variable sets, else null
    bool in_settings;   // may be a line of the settings file, named without "--"
    const char* help;   // its text in --help: lines of at most 55 characters, '\n' between
};
extern const DoorOption door_options[];
extern const int door_option_count;
// `--node auto`: the lowest node no running door holds (platform/watch.h).
constexpr int NODE_AUTO = -1;

// The longest value an option takes (a path on either system).
constexpr int OPTION_VALUE_MAX = 4095;
// The settings file read when --settings names none and it exists; null
// where there is none (Windows, which has no such place for the sysop's
// files).
extern const char* const DEFAULT_SETTINGS;

// Takes the options out of argv, wherever they stand before "--", and puts
// their settings where the host reads them: --line becomes the line of
// every COM port (KELVANE_COM1-4, so that it is the line of the port the
// drop file names), the others their KELVANE_* variable. Then the settings
// file (--settings, else DEFAULT_SETTINGS when it exists) gives each of
// its variables that neither the command line nor the environment gives.
// "--help" or "--version" anywhere leaves only the first of them, and no
// settings file is read. Returns 1; on a fault only the line and the log
// are set (so that the fault is told where the sysop reads it, never on
// the caller's line), `why` (of `why_size` bytes) names the first faulty
// option or the settings file and its line, and 0 is returned.
int platform_options(int argc, char** argv, DoorOptions* opt, char* why, int why_size);
// The same with another default settings file (null: none), for tests.
int platform_options_with(int argc, char** argv, DoorOptions* opt, char* why, int why_size,
                          const char* default_settings);
// Tells a fault of the command line on standard error, or where console
// text goes when standard error is the caller's line.
void platform_usage_error(const char* text);
