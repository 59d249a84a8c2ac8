// The caller on standard input and output: a pseudo-terminal or a socket
// that the BBS made and started the door on.
#include <unistd.h>

#include "platform/host/link.h"

namespace host {

std::unique_ptr<Link> link_open_stdio(LinkRefusal* why)
{
    // The link reads and writes one descriptor; a pipe each way is no line.
    if (!link_same_line(STDIN_FILENO, STDOUT_FILENO)) {
        why->reason = "standard input and output are not one terminal or socket";
        return nullptr;
    }
    return link_open_fd(STDIN_FILENO, false, why);
}

}  // namespace host
