// DOS paths on a POSIX file system, shared by host and sim.
#pragma once
#include <string>

// '\' and '/' separate; a leading drive letter ("C:") is dropped; each name
// is looked up exactly, then without regard to letter case. A name that
// is not found either way stays as written.
std::string dos_path_resolve(const char* dos_path);

// The same look-up, told: `host` as dos_path_resolve gives it, and `why`
// says where it stopped (the first name found neither way, the directory
// it was looked for in, and what the host refused on the way); empty when
// every name was found.
struct DosLookup {
    std::string host;
    std::string why;
};
DosLookup dos_path_lookup(const char* dos_path);
