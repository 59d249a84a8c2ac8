// The door's terminal on the host: the sysop's screen and keyboard. What
// the BIOS sees of it is real_hosts::local_* (platform/real_hosts/local.h), defined in the
// terminal's files (terminal_state.h lists them): the set-up also
// registers the signal handlers, the take-over makes it too, and
// local_present tells once on standard error why the terminal cannot show
// the screen (nothing when there is no terminal).
#pragma once
#include <cstdint>

#include "platform/real_hosts/local.h"

namespace linux_host {

// The door's terminal is the caller's line: the sysop's screen is never
// painted on it (it is kept in memory) and no key from it is the sysop's.
void term_is_callers();

// Paints every changed cell and the cursor now (nothing without a terminal).
void term_paint();

// Keyboard: it holds 15 keys; what is typed beyond them (a paste) waits in
// the terminal, or in a watcher's socket, until there is room, and comes
// in order.
// Takes in what was typed; true when a key came since the last call.
bool term_key_news();
// A key typed elsewhere (a watcher): as if typed here; false, and the key
// not taken, when 15 wait.
bool term_key_typed(uint16_t code);
// The keyboard has room for a key.
bool term_key_room();
// The terminal may hold a key: its descriptor polled readable, or a
// signal or time ended the wait. Async-signal-safe. Until then a look for
// keys asks ncurses nothing.
void term_keys_maybe();
// The descriptor to poll for keys; -1 while the keyboard is full, or when
// no key can ever come.
int term_key_fd();
// The keyboard's terminal hung up: no key will come from it any more, and
// the door ends as on SIGHUP (unless that is ignored). One that
// KELVANE_CONSOLE named is only let go: the session goes on.
void term_keyboard_gone();
// The sysop's terminal: standard input, or the one KELVANE_CONSOLE names.
int term_tty();
// The door's own terminal is the caller's (a KELVANE_COMn names it in any
// form, or a link found the caller there): the sysop's screen is never
// painted on it, no key from it is a sysop key, and console text goes to
// standard error (console_out.h: to the log when that is the caller's too).
bool term_caller_on_stdio();

// Gives the terminal back from a signal handler (a crash): no allocation,
// no ncurses, only what take-over prepared.
void term_crash_restore();

// Hands the terminal to a program, cooked as the door found it: false when
// the door has no terminal to hand over. term_resume takes it back in any
// state the program left it, to be painted whole at the next paint.
bool term_suspend();
void term_resume();
// The sysop asked to stop the door (SIGTSTP): the terminal given back as
// for a program, the door stopped, and the terminal taken back when it
// is continued. Called between two updates (the idle points).
void term_check_stop();
void term_bell();

// Console text: straight out before and after the take-over, kept back while
// the screen is taken over and shown once the terminal is given back.
void term_console_write(const char* text, unsigned long len);
// The same for text from another process (a watched door): every control
// code but the line's end and the bell as its glyph, so that it can never
// act on this terminal.
void term_console_glyphs(const char* text, unsigned long len);

}  // namespace linux_host
