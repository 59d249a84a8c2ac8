// What every ending does, whichever way it comes: the sysop's F9, a limit,
// the caller's hang-up, a signal or the tutorial's own end.
#include <cstdio>
#include <cstdlib>

#include "console/screen.h"
#include "door/clock.h"
#include "door/color.h"
#include "door/ending.h"
#include "door/messages.h"
#include "door/session.h"
#include "door/text.h"
#include "door/wait.h"
#include "platform/idle.h"
#include "serial/com.h"

const char* door_end_reason;

void door_end(const char* reason)
{
    door_end_reason = reason;
    exit(0);
}

void door_exit_handler()
{
    door_begin_ending();
    const bool carrier_lost = door.baud_rate && com.is_open && !com_carrier();
    if (carrier_lost)
        console_printf("\nCarrier Lost!!!!!\n\a\a");
    door_set_color(7, 0);
    com_close();
    scr_clear_all();
    // Said last, so that it is the line the sysop finds once the terminal
    // is given back.
    const int sig = platform_end_signal();
    char why[48] = "";
    if (sig)
        snprintf(why, sizeof why, ": signal %d", sig);
    else if (door_end_reason || carrier_lost)
        snprintf(why, sizeof why, ": %s", door_end_reason ? door_end_reason : "carrier lost");
    const int code = sig ? 128 + sig : 0;
    const int on = door_minutes_on();
    door_log("session end: %s, %d minute%s on, exit code %d", why[0] ? why + 2 : "normal", on, plural_s(on), code);
    if (door.user_name[0])
        console_printf("Kelvane: %s's session ended%s (exit code %d)\n", door.user_name, why, code);
    else  // no name read yet, or none given
        console_printf("Kelvane: the session ended%s (exit code %d)\n", why, code);
}
