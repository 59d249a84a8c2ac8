// The status bar: two rows of attribute 0x70 the caller never sees.
#include <cstdio>
#include <cstring>

#include "console/screen.h"
#include "door/input.h"
#include "door/session.h"
#include "door/status.h"
#include "door/text.h"

int16_t status_help = 0;
int16_t in_chat = 0;

namespace {
constexpr int16_t BAR_ATTR = 0x70;
constexpr int32_t NOTE_SECONDS = 10;

// Only the pointer is kept, so the text must outlive its ten seconds, as the string literals
// passed by dos_shell do.
const char* note = nullptr;
int32_t note_at = 0;

// Cut at column 80: a text must never run off the screen.
void put(int16_t row, int col, const char* text)
{
    if (col < 1)
        col = 1;
    if (col > SCR_COLS)
        return;
    char cut[SCR_COLS + 1];
    // The size counts the NUL: column 66 gives 16, so 15 characters fill columns 66 to 80. Column
    // 1 gives 81, the whole of cut.
    copy_text(cut, text, SCR_COLS - col + 2);
    scr_put_string(row, int16_t(col), cut);
}

void information()
{
    char buf[64];
    put(24, 2, door.user_name);
    // Centred on column 40: ten characters start at 35. An 80-character name gives 0, which put
    // raises to 1.
    put(24, 40 - int(strlen(door.door_name)) / 2, door.door_name);
    snprintf(buf, sizeof buf, "Time On  : %3d", door_minutes_on());
    put(24, 66, buf);
    snprintf(buf, sizeof buf, "Security Level: %d", door.security_level);
    put(25, 2, buf);
    put(25, 33, "[HOME] For Help");
    if (door.baud_rate)
        snprintf(buf, sizeof buf, "(%ld)", long(door.baud_rate));
    else
        strcpy(buf, "(LOCAL)");
    put(25, 55 - int(strlen(buf)) / 2, buf);
    snprintf(buf, sizeof buf, "Time Left: %3d", door.minutes_allowed - door_minutes_on());
    put(25, 66, buf);
}

void key_help()
{
    put(24, 2, "[F6] Take 5 Minutes");
    put(24, 30, "[ALT]+[D] Drop To DOS");
    put(24, 65, "[F9] Quit Door");
    put(25, 2, "[F7] Give 5 Minutes");
    put(25, 30, "[F10] Chat Mode");
}
}  // namespace

void status_note(const char* text)
{
    note = text;
    note_at = door_seconds_now();
}

void draw_status_line()
{
    scr_hide_cursor();
    // The position is taken before the bar is drawn and restored afterwards, so a redraw in the
    // middle of output does not move where the next character lands.
    const int16_t col = scr_get_col();
    const int16_t row = scr_get_row();
    scr_fill(24, 1, 25, SCR_COLS, ' ', BAR_ATTR);
    if (status_help)
        key_help();
    else
        information();
    // Tested after either layout is drawn, so a note covers row 25 of the key help too. Expiry is
    // noticed only at a redraw.
    if (note && door_seconds_between(note_at, door_seconds_now()) < NOTE_SECONDS) {
        scr_fill(25, 1, 25, SCR_COLS, ' ', BAR_ATTR);
        put(25, 2, note);
    } else {
        note = nullptr;  // its time is over
    }
    scr_set_cursor(row, col);
    scr_show_cursor();
}
