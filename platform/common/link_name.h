// Which line a COM port is on, as every host decides it: KELVANE_COMn when
// the sysop set it, else a comm handle that the drop file names, else the
// port's own line.
#pragma once
#include <cstdint>
#include <string>

struct LinkName {
    std::string name;     // in the variable's words
    std::string var;      // KELVANE_COMn, the variable that names another
    bool named = false;   // the sysop chose it through var
    bool handle = false;  // a drop file's comm handle: the BBS chose it
};

// A host's words for its lines: the prefixes a drop file's serial and
// telnet handles are named with, and a port's own line.
struct LinkWords {
    const char* serial_handle;
    const char* telnet_handle;
    std::string (*own_line)(int com);
};

// The drop file's comm handle for COM1-4 (`kind` a PORT_HANDLE_*), said
// before the port is first touched.
void link_name_handle(int com, int kind, int32_t handle);
LinkName link_name(int com, const LinkWords& words);
