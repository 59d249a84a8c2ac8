// Which kind of link a COM port's line is, from its name, and the handles a
// BBS names by number.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/win32/link.h"

namespace win32 {
namespace {

constexpr char SOCKET_KIND[] = "socket:";  // bytes as they are
constexpr char TELNET_KIND[] = "telnet:";
constexpr char COMM_KIND[] = "comm:";      // an inherited serial port

}  // namespace

HANDLE inherited_handle(const std::string& number, LinkRefusal* why)
{
    // At most 19 digits, so the largest, 9999999999999999999, still fits 64 bits and strtoull
    // cannot overflow. Digits alone also keep out the signs, spaces and trailing text that
    // strtoull would let pass.
    if (number.empty() || number.size() > 19 || number.find_first_not_of("0123456789") != std::string::npos) {
        why->reason = "not a handle's number";
        return nullptr;
    }
    const HANDLE h = reinterpret_cast<HANDLE>(uintptr_t(strtoull(number.c_str(), nullptr, 10)));
    DWORD flags;
    // Zero is refused as null, since callers take a null return as failure. The flags go unused:
    // the call only proves that the handle is open here, and its kind is for the openers to check.
    if (!h || !GetHandleInformation(h, &flags)) {
        why->reason = "no such handle; the BBS must let the door inherit it";
        return nullptr;
    }
    return h;
}

LinkName link_name(int com)
{
    // The function turns 3 into "COM3", which has no prefix and so falls through to link_open_comm
    // in link_open.
    static constexpr LinkWords words = {COMM_KIND, TELNET_KIND, [](int c) { return "COM" + std::to_string(c); }};
    return ::link_name(com, words);
}

std::string link_title(const LinkName& n)
{
    return ::link_title(n, {{SOCKET_KIND, "socket"}, {TELNET_KIND, "telnet socket"}, {COMM_KIND, "serial handle"}},
                      "port");
}

bool link_speaks_telnet(const LinkName& n) { return link_has_prefix(n.name, TELNET_KIND); }

bool link_names_callers(const LinkName& n) { return link_name_only_callers(n, {SOCKET_KIND, TELNET_KIND, COMM_KIND}); }

std::unique_ptr<Link> link_open(const LinkName& n, LinkRefusal* why)
{
    std::unique_ptr<Link> link;
    // The opener gets what follows the prefix: "socket:312" passes on "312".
    if (link_has_prefix(n.name, SOCKET_KIND))
        link = link_open_socket(n.name.substr(strlen(SOCKET_KIND)), why);
    else if (link_has_prefix(n.name, TELNET_KIND))
        link = link_open_socket(n.name.substr(strlen(TELNET_KIND)), why);
    else if (link_has_prefix(n.name, COMM_KIND))
        link = link_open_comm_handle(n.name.substr(strlen(COMM_KIND)), why);
    else
        link = link_open_comm(n.name, why);
    // Added after the opener has set its reason, and only for a line nobody named.
    if (!link && !n.named)
        why->reason += n.handle ? " (set " + n.var + " to say where the caller is)" : " (set " + n.var + " to name another)";
    return link;
}

}  // namespace win32
