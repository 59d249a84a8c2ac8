// What the door says of itself when asked on the command line.
#pragma once

// "--help" or "--version" as the first argument: prints the usage or the
// version and returns true (the door then ends with 0). Any other first
// argument is a configuration file's name.
bool door_usage(int argc, char** argv);
// A command line refused (`why` names the option): the message and a
// short usage on standard error; the door then ends with 1.
void door_usage_error(const char* why);
