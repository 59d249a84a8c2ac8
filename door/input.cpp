// Waiting for a key, and the watchdog that runs while the door waits.
#include <cstdlib>

#include "console/screen.h"
#include "door/input.h"
#include "door/limits.h"
#include "door/session.h"
#include "door/status.h"
#include "door/sysop.h"
#include "platform/bios.h"
#include "platform/idle.h"
#include "serial/com.h"

namespace {
// A caller who keeps the ring full never lets a wait begin, and so never
// lets its checks run: once the ring has been found holding a byte at
// every look for this long (about a quarter of a second), the checks run
// anyway, with the idle point's look at signals and the sysop's keys, but
// without its wait: a key is waiting.
constexpr uint16_t RUN_TICKS = 5;
bool in_run = false;     // the ring held a byte at every look since run_since
uint16_t run_since = 0;  // the tick word when the run began or was last watched
}  // namespace

int door_key_pressed()
{
    if (scr_key_ready())
        return 1;
    return door.baud_rate ? com_char_ready() : 0;
}

void door_input_reset() { in_run = false; }

void door_run_watched() { run_since = bios_ticks(); }

// The caller's waiting byte, and whether the ring still holds one: a run of
// waiting keys lasts only while every look finds a byte.
namespace {
int take_caller_key()
{
    const int key = com_getc();
    in_run = com_char_ready();
    return key;
}
}  // namespace

int door_getch()
{
    for (;;) {  // a handled sysop key starts the wait over
        Inactivity idle;
        door_inactivity_start(&idle);
        draw_status_line();
        for (;;) {  // the first look comes before any check
            if (scr_key_ready()) {
                const int key = sysop_key();
                if (key)
                    return key;
                break;
            }
            if (door.baud_rate && com_char_ready()) {
                if (!in_run) {
                    in_run = true;
                    run_since = bios_ticks();
                } else if (uint16_t(bios_ticks() - run_since) >= RUN_TICKS) {
                    if (!com_carrier())
                        exit(0);
                    door_check_time_left();
                    platform_poll();
                    run_since = bios_ticks();
                    continue;  // a sysop's key that came meanwhile goes first
                }
                return take_caller_key();
            }
            in_run = false;

            if (door.baud_rate && !com_carrier())
                exit(0);  // the exit handler reports it
            door_inactivity_check(&idle);
            door_check_time_left();
            status_note_expire();
            platform_idle();
        }
    }
}
