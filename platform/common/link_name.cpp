#include "platform/common/link_name.h"

#include <cstdlib>
#include <mutex>

#include "platform/ports.h"

namespace {
struct DropHandle {
    int kind = 0;
    int32_t handle = 0;
};
std::mutex handles_mutex;  // start-up says them; a port's thread may read them
DropHandle handles[4];
}  // namespace

void link_name_handle(int com, int kind, int32_t handle)
{
    if (com < 1 || com > 4)
        return;
    std::lock_guard<std::mutex> g(handles_mutex);
    handles[com - 1] = {kind, handle};
}

LinkName link_name(int com, const LinkWords& words)
{
    DropHandle drop;
    if (com >= 1 && com <= 4) {
        std::lock_guard<std::mutex> g(handles_mutex);
        drop = handles[com - 1];
    }
    LinkName n;
    n.var = "KELVANE_COM" + std::to_string(com);
    const char* env = getenv(n.var.c_str());
    n.named = env && *env;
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
