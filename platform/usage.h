// What --help says of the platform the door runs on: its own ways of
// starting the door, the variables and lines it knows, its exit codes and
// where to read more. Each a whole paragraph of lines ending in '\n'; ""
// where the platform has none.
#pragma once

struct PlatformUsage {
    const char* synopsis;     // the lines after "kelvane --help | --version"
    const char* line_forms;   // what --line takes, continuing its first line
    const char* options;      // the options only this platform has
    const char* environment;
    const char* exit_codes;
    const char* more;
};

extern const PlatformUsage platform_usage;
