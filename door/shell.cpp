// Alt-D: the sysop leaves for the command interpreter while the caller
// stays on line, and both screens are rebuilt afterwards.
#include "door/color.h"
#include "door/messages.h"
#include "door/output.h"
#include "door/shell.h"
#include "door/snapshot.h"
#include "door/status.h"
#include "platform/dos.h"

uint8_t shell_screen[SCR_BYTES];

namespace {
// Host paths run far past DOS's 64 characters: a directory cut short would
// leave the door somewhere else after the shell.
constexpr int DIR_SIZE = 4096;

// The sysop's screen only: not a byte to the caller, nothing on the line.
// Each Alt-D shows it for its ten seconds.
void shell_not_enabled()
{
    status_note("No shell: set KELVANE_SHELL to a program to allow Alt-D");
    draw_status_line();
}
}  // namespace

void dos_shell()
{
    if (!dos_shell_enabled()) {
        shell_not_enabled();
        return;
    }
    const ScreenMark mark = door_mark_screen(shell_screen);
    door_set_color(14, 0);
    door_printf("\nYour sysop has dropped to DOS.....\n");
    const int drive = dos_get_drive();
    char dir[DIR_SIZE];
    dos_get_dir(dir, sizeof dir);

    scr_clear_all();
    console_printf("Type EXIT to return to the door.....\n");
    const int ran = dos_run_shell();

    dos_set_drive(drive);
    dos_set_dir(dir);
    scr_restore(1, 1, SCR_ROWS, SCR_COLS, shell_screen);
    scr_set_cursor(mark.row, mark.col);
    if (ran < 0)
        status_note("The shell in KELVANE_SHELL could not be started");
    door_rebuild_screen(shell_screen, mark);
}
