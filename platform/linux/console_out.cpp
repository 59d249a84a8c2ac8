// Console text to its place, and the session log: one write per line,
// appended, so that every node can share one file.
#include "platform/linux/console_out.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/common/cp437.h"
#include "platform/common/printable.h"
#include "platform/linux/own_line.h"
#include "platform/linux/terminal.h"
#include "platform/log.h"
#include "platform/options.h"

namespace linux_host {
namespace {

int node_number = 0;
int log_fd = -1;
bool log_tried = false;
bool syslog_open = false;
std::string pending;  // console text for the log whose line has not ended

const char* log_path()
{
    const char* p = getenv("KELVANE_LOG");
    return p && *p ? p : nullptr;
}

// The environment's own KELVANE_LOG, taken before the command line's
// options put theirs there: a fault names the setting the sysop gave.
const std::string log_from_environment = [] {
    const char* p = getenv("KELVANE_LOG");
    return std::string(p ? p : "");
}();

std::string log_setting(const char* path)
{
    return std::string(log_from_environment == path ? "KELVANE_LOG=" : "--log=") + printable(path);
}

std::string node_word() { return node_number > 0 ? "node " + std::to_string(node_number) : "node -"; }

void to_syslog(const std::string& text)
{
    if (!syslog_open)
        openlog("kelvane", LOG_PID, LOG_USER);
    syslog_open = true;
    syslog(LOG_NOTICE, "%s: %s", node_word().c_str(), text.c_str());
}

// Local time with its offset, in ISO 8601's extended form.
std::string timestamp()
{
    const time_t now = time(nullptr);
    tm t;
    localtime_r(&now, &t);
    char buf[40];
    size_t n = strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &t);
    if (n >= 5 && n + 1 < sizeof buf) {  // +0100 as +01:00
        memmove(buf + n - 1, buf + n - 2, 3);
        buf[n - 2] = ':';
    }
    return buf;
}

// Said once, where the sysop may see it and never on the caller's line.
void log_broken(const char* path, const char* why)
{
    close(log_fd);
    log_fd = -1;
    const std::string text = "cannot write the log " + log_setting(path) + ": " + why;
    if (line_fd_is_callers(STDERR_FILENO))
        to_syslog(text);
    else
        fprintf(stderr, "kelvane: %s\n", text.c_str());
}

// What the log may not be, or null. A log only ever has the one name: a
// link (a symbolic one, never followed, or a second name of another file)
// could have been put there by anyone who may write its directory. A FIFO
// must not hold the door, and a device may be the caller's line.
const char* log_refused(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return "not a regular file";
    return st.st_nlink == 1 ? nullptr : "a link to a file of other names";
}

// The log file, opened once.
bool log_open()
{
    const char* path = log_path();
    if (log_tried || !path)
        return log_fd >= 0;
    log_tried = true;
    log_fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                  0640);  // callers' names: not for every user
    if (log_fd < 0)
        log_broken(path, errno == ELOOP ? "a symbolic link" : strerror(errno));
    else if (const char* why = log_refused(log_fd))
        log_broken(path, why);
    return log_fd >= 0;
}

// One line, whole; to syslog instead where the file cannot take it and
// `or_syslog` asks for a place in any case.
void log_line(const std::string& text, bool or_syslog)
{
    if (log_open()) {
        const std::string line = timestamp() + " " + node_word() + ": " + text + "\n";
        if (write(log_fd, line.data(), line.size()) == ssize_t(line.size()))
            return;
        log_broken(log_path(), errno ? strerror(errno) : "short write");
    }
    if (or_syslog)
        to_syslog(text);
}

// Console text off the caller's line: line by line, without the bells
// and blank lines that are for a terminal.
void console_to_log(const std::string& utf8)
{
    pending += utf8;
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        std::string line;
        for (char c : pending.substr(0, nl))
            if (c != '\a' && c != '\r')
                line += c;
        pending.erase(0, nl + 1);
        if (line.find_first_not_of(' ') != std::string::npos)
            log_line(line, true);
    }
}

// To `fd`, unless that is the caller's line. A log the sysop gave takes
// the text whenever it can be written, and then `fd` gets it only where it
// is a terminal: a pipe or a file may be the BBS's, which can pass what it
// reads on to the caller.
void console_to(int fd, const std::string& utf8)
{
    const bool callers = line_fd_is_callers(fd);
    if (callers || log_open()) {
        console_to_log(utf8);
        if (callers || !isatty(fd))
            return;
    }
    if (write(fd, utf8.data(), utf8.size()) < 0) {
        // no console to tell
    }
}

}  // namespace

void console_out(const std::string& utf8) { console_to(term_caller_on_stdio() ? STDERR_FILENO : STDOUT_FILENO, utf8); }

void console_err(const std::string& utf8) { console_to(STDERR_FILENO, utf8); }

void console_log_node(int node) { node_number = node; }

}  // namespace linux_host

void platform_usage_error(const char* text)
{
    linux_host::term_caller_on_stdio();  // the lines the sysop named are noted as the caller's
    linux_host::console_err(text);
}

void platform_log(const char* text)
{
    if (linux_host::log_path())
        linux_host::log_line(cp437_text_utf8(text, strlen(text)), false);
}
