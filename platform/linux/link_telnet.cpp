// A telnet line's socket: the descriptor a BBS hands over must be a
// connected socket. Its bytes pass the caller filters' telnet both ways,
// in the binding, as every host's do.
#include "platform/linux/link.h"

namespace linux_host {

std::unique_ptr<Link> link_open_telnet(int fd, LinkRefusal* why) { return link_open_fd(fd, true, why); }

}  // namespace linux_host
