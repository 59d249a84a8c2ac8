// The door's terminal through ncursesw: who holds it. It is taken over at
// the first screen write, handed to a program and taken back, and given
// back at every end, a crash's included.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include <clocale>
#include <csignal>
#include <cstring>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include "platform/linux/signals.h"
#include "platform/linux/terminal.h"
#include "platform/linux/terminal_state.h"
#include "platform/linux/wake.h"

namespace linux_host {

volatile Term term_state = Term::NotYet;

namespace {

SCREEN* scr = nullptr;
termios saved_tio;
bool have_tio = false;
// What gives the terminal back after a crash, written from a signal handler.
char restore_seq[256];
size_t restore_len = 0;

void add_restore(const char* seq)
{
    if (!seq || seq == reinterpret_cast<char*>(-1))
        return;
    const size_t n = strlen(seq);
    if (restore_len + n < sizeof restore_seq) {
        memcpy(restore_seq + restore_len, seq, n);
        restore_len += n;
    }
}

// SIGTSTP (the sysop's ^Z) is the door's own, not ncurses': ncurses would
// set two signal actions around every update to hold it off. Its handler
// only asks; the main flow gives the terminal back at its next idle point
// (between two updates, so never inside an escape sequence), stops, and
// takes the terminal back when continued.
volatile sig_atomic_t stop_asked = 0;
bool own_tstp = false;

void on_tstp(int)
{
    stop_asked = 1;
    wake_up();
}

void tstp_action(void (*handler)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &sa, nullptr);
}

// Before ncurses starts: one that SIGTSTP was ignored for stays so.
void take_tstp()
{
    struct sigaction was;
    if (own_tstp || sigaction(SIGTSTP, nullptr, &was) != 0 || was.sa_handler != SIG_DFL)
        return;
    own_tstp = true;
    tstp_action(on_tstp);
}

}  // namespace

void term_check_stop()
{
    if (!stop_asked)
        return;
    stop_asked = 0;
    const bool had = term_suspend();  // painted, cooked as found, the normal screen
    tstp_action(SIG_DFL);
    raise(SIGTSTP);  // stopped here until continued
    tstp_action(on_tstp);
    if (had)
        term_resume();
}

void term_take_over()
{
    real_hosts::local_setup();  // the give-back is registered before the terminal is taken
    term_state = Term::None;
    if (!term_console_check())
        return;
    if (!setlocale(LC_ALL, "") || strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        setlocale(LC_CTYPE, "C.UTF-8");  // the glyphs need a UTF-8 locale
    have_tio = tcgetattr(sysop_tty.in, &saved_tio) == 0;
    set_escdelay(25);
    take_tstp();
    scr = newterm(nullptr, sysop_tty.out_file, sysop_tty.in_file);
    if (!scr)
        return;
    term_state = Term::Active;
    // As endwin would: attributes, cursor, keypad mode, alternate screen.
    for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"})
        add_restore(tigetstr(cap));
    add_restore("\r\n");
    raw();
    noecho();
    nonl();
    typeahead(-1);  // a paint runs to its end: no poll of the keyboard between lines
    term_keys_start();
    term_paint_start();
    // ncurses flushes its output at each cursor move until the screen has
    // once been suspended and resumed: both now, before anything is drawn,
    // so that each update is one write.
    endwin();
    doupdate();
}

void term_end_screen()
{
    if (term_state != Term::Active)
        return;
    endwin();
    delscreen(scr);
    scr = nullptr;
}

// Async-signal-safe: only writes of what the take-over prepared.
void term_crash_restore()
{
    if (term_state != Term::Active)
        return;
    if (write(sysop_tty.out, restore_seq, restore_len) < 0) {
        // the terminal is gone: nothing to give back
    }
    if (have_tio)
        tcsetattr(sysop_tty.in, TCSANOW, &saved_tio);
}

bool term_suspend()
{
    if (term_state != Term::Active)
        return false;
    term_paint();  // the screen as the door left it for the program
    def_prog_mode();
    endwin();
    term_text_release();
    return true;
}

namespace {
// Modes a program may leave behind (killed, or careless) that taking the
// terminal back does not reset: the G0 character set, origin mode,
// autowrap, the three kinds of mouse report, bracketed paste.
constexpr char sane_modes[] = "\033(B\017\033[?6l\033[?7h\033[?1000l\033[?1002l\033[?1003l\033[?2004l";
}  // namespace

void term_resume()
{
    if (term_state != Term::Active)
        return;
    reset_prog_mode();  // raw again, whatever the program left
    // Back on the door's own screen before the modes are reset: resetting
    // origin mode homes the cursor, which on the sysop's screen would be
    // kept for the door's exit.
    wrefresh(stdscr);
    if (write(sysop_tty.out, sane_modes, sizeof sane_modes - 1) < 0) {
    }
    term_paint_again();
    term_keys_maybe();  // typed meanwhile
}

}  // namespace linux_host

void linux_host::term_give_back()
{
    linux_host::term_end_screen();
    if (linux_host::term_state != linux_host::Term::None)
        linux_host::term_state = linux_host::Term::Released;
    linux_host::term_text_release();
}

void linux_host::term_handlers()
{
    linux_host::signals_setup();
    linux_host::wake_fd();
}

// The terminal's operations for the shared BIOS.
namespace {
constexpr real_hosts::LocalOps terminal_ops = {
    .give_back = linux_host::term_give_back,
    .handlers = linux_host::term_handlers,
    .touched = linux_host::term_touched,
    .keys_in = linux_host::term_keys_pump,
    .present = linux_host::term_present,
};
const real_hosts::LocalHost terminal_host(terminal_ops);
}  // namespace
