// The time limit and the inactivity limit, and the ending either brings.
#include "door/clock.h"
#include "door/color.h"
#include "door/ending.h"
#include "door/limits.h"
#include "door/output.h"
#include "door/status.h"
#include "door/wait.h"
#include "platform/dos.h"
#include "platform/idle.h"

namespace {
constexpr int32_t PERIOD = 60;
constexpr int PERIODS = 3;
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
