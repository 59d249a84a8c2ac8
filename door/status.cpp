// The status bar: the rows below the window, which the caller never sees.
#include <cstdio>
#include <cstring>

#include "console/screen.h"
#include "door/chat.h"
#include "door/clock.h"
#include "door/session.h"
#include "door/status.h"
#include "door/sysop.h"
#include "door/text.h"

int16_t status_help = 0;

namespace {
constexpr int32_t NOTE_SECONDS = 10;

// Only the pointer is kept, so the text must outlive its ten seconds, as the string literals
// passed by dos_shell do.
const char* note = nullptr;
int32_t note_at = 0;

// What the bar shows. It is composed again only when one of these
// changes, and reaches the screen only where the screen differs: the bar
// is drawn at every wait, a flood's pace included.
struct BarValues {
    int16_t help;
    int16_t chat;
    const char* note;  // the note on show, if any
    int minutes_on;
    int16_t minutes_allowed;
    int16_t security_level;
    int32_t baud_rate;
    char user_name[sizeof door.user_name];
    char door_name[sizeof door.door_name];
};
BarValues composed_for;
bool composed = false;
uint8_t bar[SCR_BAR_BYTES];  // the bar's rows as scr_save lays them out

bool same(const BarValues& a, const BarValues& b)
{
    return a.help == b.help && a.chat == b.chat && a.note == b.note && a.minutes_on == b.minutes_on &&
           a.minutes_allowed == b.minutes_allowed && a.security_level == b.security_level &&
           a.baud_rate == b.baud_rate && strcmp(a.user_name, b.user_name) == 0 &&
           strcmp(a.door_name, b.door_name) == 0;
}

// Cut at column 80: a text must never run off the screen.
void put(int16_t row, int col, const char* text)
{
    if (col < 1)
        col = 1;
    uint8_t* cell = bar + ((row - SCR_BAR_TOP) * SCR_COLS + col - 1) * 2;
    for (; *text && col <= SCR_COLS; text++, col++, cell += 2)
        cell[0] = uint8_t(*text);
}

// The information layout's values; each gives its text, in `buf` or not.
using FieldText = const char* (*)(const BarValues& v, char* buf, size_t size);

const char* user_name(const BarValues& v, char*, size_t) { return v.user_name; }
const char* door_name(const BarValues& v, char*, size_t) { return v.door_name; }

const char* time_on(const BarValues& v, char* buf, size_t size)
{
    snprintf(buf, size, "Time On  : %3d", v.minutes_on);
    return buf;
}

const char* security_level(const BarValues& v, char* buf, size_t size)
{
    snprintf(buf, size, "Security Level: %d", v.security_level);
    return buf;
}

const char* speed(const BarValues& v, char* buf, size_t size)
{
    if (v.baud_rate)
        snprintf(buf, size, "(%ld)", long(v.baud_rate));
    else
        snprintf(buf, size, "(LOCAL)");
    return buf;
}

const char* time_left(const BarValues& v, char* buf, size_t size)
{
    snprintf(buf, size, "Time Left: %3d", v.minutes_allowed - v.minutes_on);
    return buf;
}

// A field starts at its column, or is centred on it (half its length
// before it, rounded down). A later field wins where two overlap.
constexpr int16_t FROM = 0;
constexpr int16_t CENTRED = 1;
struct BarField {
    int16_t row, col, align;
    FieldText text;
};
constexpr BarField information_fields[] = {
    {SCR_BAR_TOP, 2, FROM, user_name},
    {SCR_BAR_TOP, 40, CENTRED, door_name},
    {SCR_BAR_TOP, 66, FROM, time_on},
    {SCR_BAR_BOTTOM, 2, FROM, security_level},
    {SCR_BAR_BOTTOM, 55, CENTRED, speed},
    {SCR_BAR_BOTTOM, 66, FROM, time_left},
};
constexpr int NOTE_COL = 2;  // a note takes the bottom row from here

void information(const BarValues& v)
{
    for (const BarField& f : information_fields) {
        char buf[64];
        const char* text = f.text(v, buf, sizeof buf);
        put(f.row, f.align == CENTRED ? f.col - int(strlen(text)) / 2 : f.col, text);
    }
}

// The keys the layout tells of, from the keys' own table.
void keys_shown(int16_t shown)
{
    for (int i = 0; i < sysop_key_count; i++)
        if (sysop_keys[i].shown == shown)
            put(sysop_keys[i].row, sysop_keys[i].col, sysop_keys[i].help);
}

void blank(int16_t top, int16_t bottom)
{
    for (int i = (top - SCR_BAR_TOP) * SCR_COLS * 2; i < (bottom - SCR_BAR_TOP + 1) * SCR_COLS * 2; i += 2) {
        bar[i] = ' ';
        bar[i + 1] = uint8_t(SCR_BAR_ATTR);
    }
}

void compose(const BarValues& v)
{
    blank(SCR_BAR_TOP, SCR_BAR_BOTTOM);
    if (v.help) {
        keys_shown(SHOWN_IN_KEY_HELP);
        if (v.chat)  // how it ends, in cells the layout leaves blank
            keys_shown(SHOWN_IN_CHAT_HELP);
    } else {
        information(v);
        keys_shown(SHOWN_WITH_INFORMATION);
    }
    if (v.note) {
        blank(SCR_BAR_BOTTOM, SCR_BAR_BOTTOM);
        put(SCR_BAR_BOTTOM, NOTE_COL, v.note);
    }
}

bool note_showing()
{
    if (note && door_seconds_between(note_at, door_seconds_now()) < NOTE_SECONDS)
        return true;
    note = nullptr;  // its time is over
    return false;
}
}  // namespace

void status_note(const char* text)
{
    note = text;
    note_at = door_seconds_now();
}

void status_note_expire()
{
    if (note && !note_showing())
        draw_status_line();
}

void draw_status_line()
{
    BarValues v;
    v.help = status_help;
    v.chat = in_chat;
    v.note = note_showing() ? note : nullptr;
    v.minutes_on = door_minutes_on();
    v.minutes_allowed = door.minutes_allowed;
    v.security_level = door.security_level;
    v.baud_rate = door.baud_rate;
    copy_text(v.user_name, door.user_name, sizeof v.user_name);
    copy_text(v.door_name, door.door_name, sizeof v.door_name);
    if (!composed || !same(v, composed_for)) {
        compose(v);
        composed_for = v;
        composed = true;
    }
    if (screen.snow_free) {  // a CGA's cells are read in its timing: it is drawn whole
        uint8_t shown[SCR_BAR_BYTES];
        scr_save(SCR_BAR_TOP, 1, SCR_BAR_BOTTOM, SCR_COLS, shown);
        if (memcmp(shown, bar, SCR_BAR_BYTES) == 0)
            return;  // as drawn: not even the cursor moves
    }
    scr_hide_cursor();
    const int16_t col = scr_get_col();
    const int16_t row = scr_get_row();
    scr_restore(SCR_BAR_TOP, 1, SCR_BAR_BOTTOM, SCR_COLS, bar);
    scr_set_cursor(row, col);
    scr_show_cursor();
}
