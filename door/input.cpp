// Waiting for a key, and the watchdog that runs while the door waits.
#include <cstdlib>

#include "console/screen.h"
#include "door/input.h"
#include "door/output.h"
#include "door/session.h"
#include "door/startup.h"
#include "door/status.h"
#include "door/sysop.h"
#include "door/wait.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/idle.h"
#include "serial/com.h"

namespace {
constexpr int32_t DAY = 86400;
constexpr int32_t PERIOD = 60;
constexpr int PERIODS = 3;
// A caller who keeps the ring full never lets a wait begin, and so never
// lets its checks run: once the ring has been found holding a byte at
// every look for this long (about a quarter of a second), the checks run
// anyway, with the idle point's look at signals and the sysop's keys, but
// without its wait: a key is waiting.
constexpr uint16_t RUN_TICKS = 5;
bool in_run = false;     // the ring held a byte at every look since run_since
uint16_t run_since = 0;  // the tick word when the run began or was last watched
// The ending's message and its pause share the ending's bound: the
// message may wait for a held line its first half, and the sysop reads it
// in the pause, which the rest holds.
constexpr int16_t MESSAGE_TICKS = 18;  // about a second
constexpr int PAUSE_STEP_MS = 50;

void pause_in_ending(int ms)
{
    for (int done = 0; done < ms && !platform_ending_over(); done += PAUSE_STEP_MS)
        dos_delay(ms - done < PAUSE_STEP_MS ? ms - done : PAUSE_STEP_MS);
}

[[noreturn]] void end_with(const char* message, const char* reason)
{
    door_begin_ending();  // a caller who holds the line cannot hold this
    door_ending_waits_at_most(MESSAGE_TICKS);
    door_set_color(14, 0);
    door_printf("%s", message);
    door_ending_waits_at_most(-1);
    pause_in_ending(1000);
    door_end(reason);
}
}  // namespace

int32_t door_seconds_now()
{
    DosTime t;
    dos_get_time(&t);
    return t.hour * 3600 + t.minute * 60 + t.second;
}

// Across midnight the day starts again at 0.
int32_t door_seconds_between(int32_t from, int32_t to) { return to >= from ? to - from : to + DAY - from; }

int door_minutes_on()
{
    const int32_t start = start_time.hour * 3600 + start_time.minute * 60 + start_time.second;
    return int(door_seconds_between(start, door_seconds_now()) / 60);
}

int door_minutes_left() { return door.minutes_allowed - door_minutes_on(); }

void door_check_time_left()
{
    if (door_minutes_left() < 1)
        end_with("\nSorry, your time has expired!\n", "the caller's time used up");
}

void door_inactivity_start(Inactivity* watch)
{
    watch->reference = door_seconds_now();
    watch->periods = 0;
}

void door_inactivity_check(Inactivity* watch)
{
    if (door_seconds_between(watch->reference, door_seconds_now()) <= PERIOD)
        return;
    draw_status_line();
    watch->reference = door_seconds_now();
    if (++watch->periods == PERIODS)
        end_with("\nKeyboard input time has expired!\n", "no key for three minutes");
}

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
