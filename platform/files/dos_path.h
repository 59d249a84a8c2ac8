// DOS paths on a POSIX file system, shared by host and sim.
#pragma once
#include <string>

// '\' and '/' separate; a leading drive letter ("C:") is dropped; each name
// is looked up exactly, then without regard to letter case. A name that
// is not found either way stays as written.
std::string dos_path_resolve(const char* dos_path);
