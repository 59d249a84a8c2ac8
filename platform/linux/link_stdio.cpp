// The caller on standard input and output: a pseudo-terminal or a socket
// that the BBS made and started the door on, or a pipe each way (a
// launcher that spawns the door with pipes).
#include <unistd.h>

#include "platform/linux/link.h"

namespace linux_host {

std::unique_ptr<Link> link_open_stdio(LinkRefusal* why)
{
    if (link_same_line(STDIN_FILENO, STDOUT_FILENO))
        return link_open_fd(STDIN_FILENO, false, why);
    return link_open_pair(STDIN_FILENO, STDOUT_FILENO, why);
}

}  // namespace linux_host
