// What a path of the host names, looked at without opening it: a device
// or a FIFO is refused before anything reads from it (one that no one
// writes would hang the door).
#pragma once
#include <string>

enum class PathKind { Missing, Regular, Directory, Other, Unknown };

// The kind of what `path` names, following links; Unknown with `why` the
// system's reason when it cannot be looked at.
PathKind path_kind(const char* path, std::string* why);
