/*
 * Decides which line a COM port is on and words it for messages. The setters fill state that
 * link_name reads without a lock, so they have to run first; the remaining functions work on the
 * LinkName it returns, mostly by matching prefixes of its name.
 */
#include "platform/common/link_name.h"

#include <cstdlib>
#include <cstring>

#include "platform/ports.h"

namespace {
// Said by start-up and read when the driver first touches the port: both
// on the door's own thread, before any port's thread exists.
struct DropHandle {
    // Zero means no handle was said; link_name tests this and not the handle, so handle 0 still
    // counts.
    int kind = 0;
    int32_t handle = 0;
};
DropHandle handles[4];
bool line_given = false;  // said by the command line's reading, before start-up
}  // namespace

void link_name_given(bool given) { line_given = given; }

void link_name_handle(int com, int kind, int32_t handle)
{
    if (com < 1 || com > 4)
        return;
    handles[com - 1] = {kind, handle};
}

LinkName link_name(int com, const LinkWords& words)
{
    // A port outside 1 to 4 has no slot and gets an empty one, leaving its variable or own_line to
    // name it.
    const DropHandle drop = com >= 1 && com <= 4 ? handles[com - 1] : DropHandle{};
    LinkName n;
    n.var = "KELVANE_COM" + std::to_string(com);
    const char* env = getenv(n.var.c_str());
    n.named = env && *env;
    n.given = n.named && line_given;
    n.handle = !n.named && drop.kind;
    if (n.named)
        n.name = env;
    else if (n.handle)
        n.name = (drop.kind == PORT_HANDLE_TELNET ? words.telnet_handle : words.serial_handle) +
                 std::to_string(drop.handle);
    else
        n.name = words.own_line(com);
    return n;
}

bool link_has_prefix(const std::string& name, const char* prefix)
{
    return name.compare(0, strlen(prefix), prefix) == 0;
}

bool link_name_only_callers(const LinkName& n, std::initializer_list<const char*> kinds)
{
    if (!n.named)
        return false;
    if (n.given)
        return true;
    for (const char* kind : kinds)
        if (link_has_prefix(n.name, kind))
            return true;
    return false;
}

std::string link_title(const LinkName& n, std::initializer_list<LinkTitle> kinds, const char* own)
{
    // "telnet:7" becomes "comm handle 7"; without a colon, npos + 1 wraps to 0 and the whole name
    // is kept.
    if (n.handle)
        return "comm handle " + n.name.substr(n.name.find(':') + 1);
    // The first match wins, so a prefix that begins another must stand after the longer one.
    for (const LinkTitle& k : kinds) {
        if (link_has_prefix(n.name, k.prefix))
            return std::string(k.title) + " " + n.name.substr(strlen(k.prefix));
    }
    return std::string(own) + " " + n.name;
}
