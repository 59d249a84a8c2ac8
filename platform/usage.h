// What --help says of the platform the door runs on, beside its options
// (the option table): its own ways of starting the door, the variables it
// knows, its exit codes and where to read more. Each a whole paragraph of
// lines ending in '\n'; "" where the platform has none.
#pragma once

struct PlatformUsage {
    const char* synopsis;     // the lines after "kelvane --help | --version"
    const char* environment;
    const char* exit_codes;
    const char* more;
};

extern const PlatformUsage platform_usage;
