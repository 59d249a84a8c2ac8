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
    bool given = false;   // ... on the command line (--line): the caller's line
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
// The command line named the lines (--line): what it names is the
// caller's, where a KELVANE_COMn of a device's path may only map a port.
void link_name_given(bool given);
// A line the sysop named that can only be a caller's: given on the command
// line, or of one of the host's `kinds` of line no device is (a
// descriptor, a socket, a connection).
bool link_name_only_callers(const LinkName& n, std::initializer_list<const char*> kinds);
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
