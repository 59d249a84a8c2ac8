// Which line a COM port is on, as every host decides it: KELVANE_COMn when
// the sysop set it, else a comm handle that the drop file names, else the
// port's own line. The sysop's setting wins over the drop file's kind too:
// "fd:N" over a DOOR32.SYS telnet handle is a raw line, for a BBS that
// does the telnet on that socket itself.
#pragma once
#include <cstdint>
#include <initializer_list>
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

bool link_has_prefix(const std::string& name, const char* prefix);

// The line as start-up's messages name it: a drop file's "comm handle N",
// else the title of the first kind whose prefix the name has ("telnet
// socket N"), else `own` and the name ("port COM1").
struct LinkTitle {
    const char* prefix;
    const char* title;
};
std::string link_title(const LinkName& n, std::initializer_list<LinkTitle> kinds, const char* own);
