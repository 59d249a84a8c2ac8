// The command line's options, the same on every host. A BBS's door entry
// is one command line, often with no way to set the environment: each
// setting the environment gives has an option that wins over its variable,
// and two more say where the drop file is and which node this is, so that
// one configuration file serves every node.
#pragma once

struct DoorOptions {
    int argc;          // the program's name and the positional arguments, in order
    char** argv;       // argv itself, reordered; argv[argc] is null
    const char* drop;  // --drop: a drop file or its directory; null when not given
    int drop_is_file;  // 1: the file itself
    int node;          // --node; 0 when not given, NODE_AUTO for "auto"
};

// `--node auto`: the lowest node no running door holds (platform/watch.h).
constexpr int NODE_AUTO = -1;

// The longest value an option takes (a path on either system).
constexpr int OPTION_VALUE_MAX = 4095;

// Takes the options out of argv, wherever they stand before "--", and puts
// their settings where the host reads them: --line becomes the line of
// every COM port (KELVANE_COM1-4, so that it is the line of the port the
// drop file names), the others their KELVANE_* variable. "--help" or
// "--version" anywhere leaves only itself. Returns 1; on a fault only the
// line and the log are set (so that the fault is told where the sysop
// reads it, never on the caller's line), `why` (of `why_size` bytes) names
// the first faulty option and 0 is returned.
int platform_options(int argc, char** argv, DoorOptions* opt, char* why, int why_size);
// Tells a fault of the command line on standard error, or where console
// text goes when standard error is the caller's line.
void platform_usage_error(const char* text);
