// Whose the door's terminal is. The sysop's screen, keys and console text
// go only to a terminal known to be the sysop's: the door's own when the
// caller is elsewhere, or the one KELVANE_CONSOLE names. One that cannot
// show the screen is told once; the screen is then kept in memory.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/common/printable.h"
#include "platform/linux/console_out.h"
#include "platform/linux/link.h"
#include "platform/linux/own_line.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal.h"
#include "platform/linux/terminal_state.h"

namespace linux_host {

SysopTty sysop_tty = {STDIN_FILENO, STDOUT_FILENO, stdin, stdout, false};

namespace {

bool console_checked = false, console_usable = false;
bool callers_terminal = false;  // the door's terminal is the caller's line

// Why the terminal cannot show the door's screen; empty when it can.
std::string console_problem(const char* named)
{
    const char* term = getenv("TERM");
    if (named) {
        if (!isatty(sysop_tty.out))
            return "KELVANE_CONSOLE=" + printable(named) + " is not a terminal";
    } else if (!isatty(STDOUT_FILENO)) {
        return "standard output is not a terminal";
    } else if (!isatty(STDIN_FILENO)) {
        return "standard input is not a terminal";
    }
    if (!term || !*term)
        return "TERM is not set";
    int err = 0;
    if (setupterm(term, sysop_tty.out, &err) != OK)
        return err == 1 ? "TERM=" + printable(term) + " cannot address the cursor"
                        : "the terminal type TERM=" + printable(term) + " is unknown";
    const char* cup = tigetstr("cup");
    const bool addressable = cup && cup != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    return addressable ? "" : "TERM=" + printable(term) + " cannot address the cursor";
}

// Opens the terminal KELVANE_CONSOLE names: why it cannot be, or empty.
std::string open_named(const char* named)
{
    const int fd = open(named, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return "cannot open KELVANE_CONSOLE=" + printable(named) + ": " + strerror(errno);
    if (line_fd_is_callers(fd)) {
        close(fd);
        return "KELVANE_CONSOLE=" + printable(named) + " is the caller's line";
    }
    sysop_tty.in = sysop_tty.out = fd;
    sysop_tty.in_file = sysop_tty.out_file = fdopen(fd, "r+");
    sysop_tty.named = true;
    if (sysop_tty.in_file)
        return "";
    close(fd);
    return "cannot open KELVANE_CONSOLE=" + printable(named) + ": " + strerror(errno);
}

// A named console refused: the door's own terminal again, which is not
// the sysop's screen now either.
void close_named()
{
    if (!sysop_tty.named)
        return;
    if (sysop_tty.in_file)
        fclose(sysop_tty.in_file);
    sysop_tty = {STDIN_FILENO, STDOUT_FILENO, stdin, stdout, false};
}

}  // namespace

// Once: a door started with no terminal at all (by a BBS daemon), or whose
// terminal is the caller's, keeps its screen in memory without a word
// unless KELVANE_CONSOLE names one; a terminal that cannot show it is told.
// A named console serves with the caller on any line, the door's own
// terminal included.
bool term_console_check()
{
    const char* named = getenv("KELVANE_CONSOLE");
    if (named && !*named)
        named = nullptr;
    if (callers_terminal && !named)
        return console_usable = false;  // the caller's: never the sysop's screen
    if (console_checked)
        return console_usable;
    console_checked = true;
    if (!named && (term_caller_on_stdio() || (!isatty(STDIN_FILENO) && !isatty(STDOUT_FILENO))))
        return console_usable = false;
    std::string why = named ? open_named(named) : "";
    if (why.empty())
        why = console_problem(named);
    console_usable = why.empty();
    if (!console_usable) {
        close_named();
        console_err("kelvane: cannot show the sysop's screen: " + why + "\n");
    }
    return console_usable;
}

void term_is_callers()
{
    callers_terminal = true;
    signals_hup_is_carrier();
}

bool term_caller_on_stdio()
{
    if (callers_terminal)
        return true;
    // Every line the sysop named, so that each is noted as the caller's.
    static const bool on_stdio = [] {
        bool own = false;
        for (int com = 1; com <= 4; com++) {
            const LinkName n = link_name(com);
            own = (n.named && link_names_doors_own(n)) || own;
        }
        return own;
    }();
    return on_stdio;
}

int term_tty() { return sysop_tty.in; }

}  // namespace linux_host

bool linux_host::term_present()
{
    real_hosts::local_setup();
    return linux_host::term_console_check();
}
