// The door's terminal through ncursesw: keys as BIOS codes. ncurses
// decodes the keypad's sequences, keymap.cpp gives each key its code, and
// the BIOS keyboard buffer holds 15 of them; the rest of a burst waits in
// the terminal, or in a watcher's socket, until there is room.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <csignal>
#include <cstdint>
#include <deque>

#include "platform/linux/keymap.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal.h"
#include "platform/linux/terminal_state.h"
#include "platform/linux/watch.h"

namespace linux_host {
namespace {

std::deque<uint16_t>& keys = real_hosts::key_buffer;
uint64_t keys_typed = 0, keys_seen = 0;
bool keyboard_gone = false;
// ncurses is asked for a key only when the terminal may hold one: its
// descriptor was found readable, a signal came (a resize is a key too),
// or the wait ran its whole course; each ask is a system call, and the
// door looks for keys many times between two of them.
volatile sig_atomic_t may_have_keys = 1;

// Typed: false, and the key not taken, when the buffer is full.
bool typed(uint16_t code)
{
    if (!code)
        return true;
    if (keys.size() >= real_hosts::KEY_BUFFER)
        return false;
    keys.push_back(code);
    keys_typed++;
    return true;
}

}  // namespace

void term_keys_start()
{
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    for (int i = 0; i < extra_sequence_count; i++)
        define_key(extra_sequences[i].bytes, extra_sequences[i].curses_key);
}

// Keys are taken in while the keyboard has room; the rest of a burst (a
// paste, however long) waits in the terminal and comes in, in order, as
// the door reads what it holds.
void term_keys_pump()
{
    watch_pump();
    if (term_state == Term::NotYet)
        term_take_over();
    if (term_state != Term::Active || !may_have_keys)
        return;
    while (keys.size() < real_hosts::KEY_BUFFER) {
        wint_t wc;
        const int r = wget_wch(stdscr, &wc);
        if (r == ERR) {
            may_have_keys = 0;  // until the next sign of one
            return;
        }
        if (r == KEY_CODE_YES) {
            if (wc == KEY_RESIZE)
                term_paint_resized();
            else
                typed(key_from_curses(int(wc)));
            continue;
        }
        if (wc == 27) {  // Alt-x arrives as ESC x within the escape delay
            wint_t next;
            const int got = wget_wch(stdscr, &next);
            if (got == OK) {
                if (const uint16_t code = key_from_alt(next)) {
                    typed(code);
                    continue;
                }
                unget_wch(next);  // a key of its own after the Escape
            } else if (got == KEY_CODE_YES) {
                ungetch(int(next));
            }
        }
        typed(key_from_char(wc));
    }
}

void term_keys_maybe() { may_have_keys = 1; }

bool term_key_news()
{
    real_hosts::local_setup();
    term_keys_pump();
    const bool news = keys_typed != keys_seen;
    keys_seen = keys_typed;
    return news;
}

bool term_key_typed(uint16_t code)
{
    real_hosts::local_setup();
    return typed(code);
}

// Not while the keyboard is full: what waits there is taken as it empties.
int term_key_fd() { return term_state == Term::Active && !keyboard_gone && term_key_room() ? sysop_tty.in : -1; }

bool term_key_room() { return keys.size() < real_hosts::KEY_BUFFER; }

// A terminal of the sysop's choosing that goes away (the second session
// logged out) leaves the caller's session alone; the door's own ends it.
void term_keyboard_gone()
{
    keyboard_gone = true;
    if (!sysop_tty.named) {
        terminal_hung_up();
        return;
    }
    term_end_screen();
    term_state = Term::None;
}

}  // namespace linux_host
