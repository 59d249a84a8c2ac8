// Alt-D: the sysop leaves for the command interpreter while the caller
// stays on line, and both screens are rebuilt afterwards.
#include "door/messages.h"
#include "door/output.h"
#include "door/session.h"
#include "door/shell.h"
#include "door/status.h"
#include "platform/dos.h"
#include "platform/ports.h"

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

ScreenMark door_mark_screen(uint8_t* screen_copy)
{
    ScreenMark mark;
    mark.fg = screen.fg_color;
    mark.bg = screen.bg_color;
    mark.col = scr_get_col();
    mark.row = scr_get_row();
    scr_save(1, 1, SCR_ROWS, SCR_COLS, screen_copy);
    return mark;
}

// Row 23 stops at column 78: a character in column 80 would scroll both
// screens. A terminal that may wrap as xterm does (late, or not at all) is
// told where each row starts.
void repaint_remote(const uint8_t* screen_copy)
{
    int attr = 0;
    const bool place_rows = door.ansi && port_link_places_rows(door.com_port);
    for (int16_t row = 1; row <= SCR_WINDOW_BOTTOM; row++) {
        const int16_t last = row == SCR_WINDOW_BOTTOM ? SCR_COLS - 2 : SCR_COLS;
        if (place_rows)
            door_goto_xy(1, row);
        for (int16_t col = 1; col <= last; col++) {
            const uint8_t* cell = screen_copy + scr_cell_offset(row, col);
            if (door.ansi && cell[1] != attr) {
                attr = cell[1];
                char buf[16];
                door_printf("%s", attr_to_ansi(attr, buf));
            }
            door_putc(cell[0]);
        }
    }
}

void door_rebuild_screen(const uint8_t* screen_copy, const ScreenMark& mark)
{
    door_clear_screen();
    repaint_remote(screen_copy);
    door_set_color(mark.fg, mark.bg);
    door_printf(" \b");
    door_goto_xy(mark.col, mark.row);
}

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
