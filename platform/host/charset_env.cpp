#include "platform/host/charset_env.h"

#include <cstdlib>
#include <strings.h>

namespace host {

bool caller_terminal_from_env(Charset* cs, CallerTerm* term, std::string* why)
{
    *cs = Charset::cp437;
    *term = CallerTerm::ansi_bbs;
    const char* c = getenv("KELVANE_CHARSET");
    if (c && *c && strcasecmp(c, "utf-8") == 0) {
        *cs = Charset::utf8;
    } else if (c && *c && strcasecmp(c, "cp437") != 0) {
        *why = "KELVANE_CHARSET=" + std::string(c) + " is neither cp437 nor utf-8";
        return false;
    }
    const char* t = getenv("KELVANE_TERM");
    if (t && *t && strcasecmp(t, "xterm") == 0) {
        *term = CallerTerm::xterm;
    } else if (t && *t && strcasecmp(t, "ansi-bbs") != 0) {
        *why = "KELVANE_TERM=" + std::string(t) + " is neither ansi-bbs nor xterm";
        return false;
    }
    return true;
}

}  // namespace host
