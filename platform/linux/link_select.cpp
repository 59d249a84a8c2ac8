// Which kind of link a COM port's line is, from its name.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/link.h"
#include "platform/linux/terminal.h"

namespace linux_host {
namespace {

constexpr char STDIO[] = "stdio";
constexpr char FD[] = "fd:";
constexpr char TELNET[] = "telnet:";
constexpr char TCP[] = "tcp:";
constexpr char TELNET_TCP[] = "telnet-tcp:";

// The N of "fd:N" or "telnet:N": digits, and a sign for what a BBS wrote.
bool descriptor(const std::string& text, int* fd)
{
    if (text.empty() || text.size() > 11)
        return false;
    char* end;
    errno = 0;
    const long v = strtol(text.c_str(), &end, 10);
    if (*end || errno || v < INT32_MIN || v > INT32_MAX || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9')))
        return false;
    *fd = int(v);
    return true;
}

}  // namespace

LinkName link_name(int com)
{
    static constexpr LinkWords words = {FD, TELNET, [](int c) { return "/dev/ttyS" + std::to_string(c - 1); }};
    return ::link_name(com, words);
}

std::string link_title(const LinkName& n)
{
    if (!n.handle && n.name == STDIO)
        return "standard input and output";
    return ::link_title(n,
                        {{FD, "descriptor"}, {TELNET, "telnet descriptor"}, {TCP, "connection to"},
                         {TELNET_TCP, "telnet connection to"}},
                        "serial device");
}

bool link_names_doors_own(const LinkName& n)
{
    struct stat st;
    int fd = -1;
    if (n.name == STDIO) {
        // Before the link is open, only what can be a line: a socket, or one
        // terminal on both (a terminal beside a pipe is refused, and stays
        // where the refusal is told).
        const bool one_terminal = link_same_line(STDIN_FILENO, STDOUT_FILENO);
        for (int own : {STDIN_FILENO, STDOUT_FILENO})
            if (fstat(own, &st) == 0 && (S_ISSOCK(st.st_mode) || (S_ISCHR(st.st_mode) && one_terminal)))
                line_note_callers(st, own);
        return true;
    }
    const char* kind = link_has_prefix(n.name, FD) ? FD : link_has_prefix(n.name, TELNET) ? TELNET : nullptr;
    if (kind ? !descriptor(n.name.substr(strlen(kind)), &fd) || fstat(fd, &st) != 0 : stat(n.name.c_str(), &st) != 0)
        return false;
    if (!line_is_doors_own(st))
        return false;
    line_note_callers(st, fd);
    return true;
}

bool link_names_callers(const LinkName& n)
{
    if (!n.named)
        return false;
    if (n.name == STDIO || link_name_only_callers(n, {FD, TELNET, TCP, TELNET_TCP}))
        return true;
    struct stat st;
    return stat(n.name.c_str(), &st) == 0 && (S_ISSOCK(st.st_mode) || line_is_doors_own(st));
}

namespace {
std::unique_ptr<Link> open_kind(const LinkName& n, LinkRefusal* why)
{
    if (link_has_prefix(n.name, TCP))
        return link_open_tcp(n.name.substr(strlen(TCP)), why);
    if (link_has_prefix(n.name, TELNET_TCP))
        return link_open_tcp(n.name.substr(strlen(TELNET_TCP)), why);
    const bool fd_kind = link_has_prefix(n.name, FD), telnet_kind = link_has_prefix(n.name, TELNET);
    if (!fd_kind && !telnet_kind && n.name != STDIO)
        return link_open_device(n.name, n.var, n.named, why);
    std::unique_ptr<Link> link;
    int fd;
    if (n.name == STDIO)
        link = link_open_stdio(why);
    else if (!descriptor(n.name.substr(strlen(fd_kind ? FD : TELNET)), &fd))
        why->reason = "not a descriptor number";
    else
        link = fd_kind ? link_open_fd(fd, false, why) : link_open_telnet(fd, why);
    if (!link && n.handle)
        why->reason += " (set " + n.var + " to say where the caller is)";
    return link;
}
}  // namespace

bool link_speaks_telnet(const LinkName& n)
{
    return link_has_prefix(n.name, TELNET) || link_has_prefix(n.name, TELNET_TCP);
}

// One rule for every kind: the caller's line, however named, that is the
// door's own terminal shows the caller's screen, never the sysop's, and
// its keys are the caller's.
std::unique_ptr<Link> link_open(const LinkName& n, LinkRefusal* why)
{
    // Noted before it is opened, so that a line refused (a drop file's
    // handle on the door's own terminal, say) is told off it too.
    if ((n.named || n.handle) && link_names_doors_own(n))
        term_is_callers();
    std::unique_ptr<Link> link = open_kind(n, why);
    if (!link)
        return link;
    // Both ends where the caller reads and writes on two (a pipe each way);
    // one line is looked at once.
    const int ends[2] = {link->fd(), link->out_fd()};
    for (int i = 0; i < (ends[1] == ends[0] ? 1 : 2); i++) {
        struct stat st;
        if (fstat(ends[i], &st) != 0)
            continue;
        line_note_callers(st, ends[i]);
        if (line_is_doors_own(st))
            term_is_callers();
    }
    return link;
}

}  // namespace linux_host
