// Start-up in its fixed order, and its failures.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/ansi.h"
#include "console/screen.h"
#include "door/config.h"
#include "door/ending.h"
#include "door/messages.h"
#include "door/session.h"
#include "door/startup.h"
#include "door/status.h"
#include "door/text.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/options.h"
#include "platform/ports.h"
#include "platform/watch.h"
#include "serial/com.h"

int door_argc;
char** door_argv;
const char* door_drop_option;
int16_t door_drop_option_is_file;
int16_t door_node_option;

void door_fail(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    console_vprintf(format, ap);
    va_end(ap);
    exit(1);
}

void door_fail_noted(const char* note, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    console_vprintf(format, ap);
    va_end(ap);
    door_note(note);
    exit(1);
}

namespace {
char line_title[300];  // the caller's line, for the session log

// A remote caller's line that cannot be opened ends start-up: never run on
// with a dead line. A local session whose drop file names a port anyway
// goes on without it.
void open_port()
{
    if (door.com_port < 1 || door.com_port > 4) {
        if (door.com_port && door.baud_rate)  // a remote caller on a port the door has not got
            door_fail("\xfe ERROR: Unable to open COM%d: the serial driver serves COM1 to COM4 only!\a\a\n",
                      door.com_port);
        return;
    }
    PortLinkError err;
    if (port_link_open(door.com_port, door.irq, &err)) {
        if (door.baud_rate)
            snprintf(line_title, sizeof line_title, "COM%d, %s", door.com_port, err.device);
        com_open(door.com_port);
        return;
    }
    if (door.baud_rate)
        door_fail("\xfe ERROR: Unable to open %s for COM%d: %s!\a\a\n", err.device, door.com_port,
                  err.reason);
}
}  // namespace

// With nobody to see the screen and type, a local session could only wait
// out its limit.
void door_need_console()
{
    if (!bios_console_present())
        door_fail("\xfe ERROR: A local session needs a terminal that shows the door's screen!\a\a\n");
}

void door_init()
{
    scr_init();
    ansi_on_bar_repair(draw_status_line);  // the emulator's repair of the rows below its window
    read_config();
    if (!door.baud_rate)
        door_need_console();
    // A node to pick is a remote caller's; a local logon keeps its own.
    const bool pick = door_node_option == NODE_AUTO && door.baud_rate;
    door.node = int16_t(platform_session(door.node, pick, !door.baud_rate, door.user_name));

    copy_text(door.first_name, door.user_name, DOOR_TEXT);
    if (char* blank = strchr(door.first_name, ' '))
        *blank = 0;

    if (door_argc >= 3) {
        door.irq = int16_t(door_atol(door_argv[2]));
        if (door.irq < 0 || door.irq > 15)
            door_fail("\xfe ERROR: Invalid Nonstandard IRQ!\a\a\n");
    }

    open_port();
    // Speed 0 leaves the divisor alone: the line stays as the BBS set it.
    com_configure(door.locked_baud ? door.locked_baud : door_speed_unsaid ? 0 : door.baud_rate, 8, 0, 1);
    atexit(door_exit_handler);
    if (door.baud_rate)
        door_log("session start: %s on %s at %ld bps, %d minute%s allowed", door.user_name, line_title,
                 long(door.baud_rate), door.minutes_allowed, plural_s(door.minutes_allowed));
    else
        door_log("session start: %s, a local logon, %d minute%s allowed", door.user_name, door.minutes_allowed,
                 plural_s(door.minutes_allowed));

    DosTime now;
    dos_get_time(&now);
    start_time = StartTime{now.hour, now.minute, now.second};

    scr_clear_all();
    draw_status_line();
}
