// What the door still watches while output to the caller waits, and the
// bound on its ending: no caller can hold the node by not taking bytes.
#include <cstdlib>

#include "console/screen.h"
#include "door/input.h"
#include "door/limits.h"
#include "door/sysop.h"
#include "door/wait.h"
#include "platform/bios.h"
#include "platform/idle.h"

namespace {
constexpr int ASIDE_MAX = 15;  // what the keyboard buffer holds

// Keys typed while output waits, set aside so that an F9 behind them is
// still seen; they go back to the keyboard when the wait is over. Past
// these, keys wait in the keyboard and behind it (a paste stays whole); an
// F9 there is seen once the output goes on.
int16_t keys_aside[ASIDE_MAX];
int aside_count = 0;
bool ending = false;
bool holding = false;  // the caller's XOFF holds this byte
uint16_t holding_since = 0;  // which XOFF
Inactivity hold_watch;
uint16_t ending_since = 0;     // the tick word when the ending began
int16_t give_up_ticks = -1;    // how long output of the ending may wait, -1: its whole bound

void set_keys_aside()
{
    while (aside_count < ASIDE_MAX && scr_key_ready()) {
        const int16_t key = scr_get_key();
        if (key == KEY_F9)
            sysop_quit();
        keys_aside[aside_count++] = key;
    }
}
}  // namespace

void door_wait_reset()
{
    aside_count = 0;
    ending = false;
    holding = false;
    give_up_ticks = -1;
}

void door_begin_ending()
{
    ending = true;
    ending_since = bios_ticks();
    platform_ending();
}

void door_ending_waits_at_most(int16_t ticks) { give_up_ticks = ticks; }

int16_t door_output_wait()
{
    if (ending) {  // only the bound is watched: the door is on its way out
        if (platform_ending_over() || (give_up_ticks >= 0 && uint16_t(bios_ticks() - ending_since) >= give_up_ticks))
            return 0;
        platform_idle();
        return 1;
    }
    set_keys_aside();
    door_check_time_left();
    platform_idle();
    door_run_watched();
    return 1;
}

// A byte from the caller ends a hold: a new XOFF counts afresh, as a key
// starts the inactivity limit afresh.
int16_t door_output_held(uint16_t hold)
{
    if (!ending) {
        if (!holding || hold != holding_since)
            door_inactivity_start(&hold_watch);
        holding = true;
        holding_since = hold;
        door_inactivity_check(&hold_watch);
    }
    return door_output_wait();
}

void door_output_resume()
{
    holding = false;
    if (!aside_count || ending)
        return;
    // Ahead of what was typed after them, in the order typed.
    for (int i = aside_count - 1; i >= 0; i--)
        scr_return_key(keys_aside[i]);
    aside_count = 0;
}
