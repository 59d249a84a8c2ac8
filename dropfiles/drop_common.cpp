// What every drop-file reader shares: finding and opening the file, and
// the conversion rules for its lines.
#include <cstring>

#include "door/reading.h"
#include "door/session.h"
#include "door/startup.h"
#include "door/text.h"
#include "dropfiles/dropfiles.h"
#include "platform/ports.h"

namespace {
int32_t speed_if_named;  // drop_speed_if_named's
char family_path[DOOR_LINE];  // drop_file_path's

void beside(const char* name)
{
    copy_text(path_buf, door.drop_path, DOOR_LINE);
    strncat(path_buf, name, DOOR_LINE - 1 - strlen(path_buf));
}

// The message names the file as the door does; the note, as the host
// found it and what stopped it. Only a file that did not open is looked
// for again, to say which it was.
void open_path(const char* mode)
{
    cur_file = dos_fopen(path_buf, mode);
    if (!cur_file) {
        char note[DOOR_NOTE];
        open_note(path_buf, note, sizeof note);
        if (!file_exists(path_buf))
            door_fail_noted(note, "\xfe ERROR: %s not found!\a\a\n", path_buf);
        door_fail_noted(note, "\xfe ERROR opening file: %s!\a\a\n", path_buf);
    }
    reading_begin(0);
}
}  // namespace

void open_drop_file(const char* name, const char* mode)
{
    speed_if_named = 0;
    if (door_drop_option_is_file)
        copy_text(path_buf, door_drop_option, DOOR_LINE);
    else
        beside(name);
    copy_text(family_path, path_buf, DOOR_LINE);
    open_path(mode);
}

const char* drop_file_path() { return family_path; }

void open_drop_beside(const char* name, const char* mode)
{
    beside(name);
    open_path(mode);
}

int16_t drop_file_exists(const char* name)
{
    beside(name);
    return file_exists(path_buf);
}

void drop_text(char* field) { copy_text(field, read_drop_line(), DOOR_TEXT); }

int32_t drop_number() { return door_atol(read_drop_line()); }

// "COM2:" gives 2; a line of fewer than three characters gives 0.
int32_t drop_number_after_prefix()
{
    const char* line = read_drop_line();
    return strlen(line) < 3 ? 0 : door_atol(line + 3);
}

int16_t drop_flag(const char* word) { return strcmp(read_drop_line(), word) == 0 ? 1 : 0; }

void drop_error_correcting(const char* word)
{
    if (drop_flag(word))
        door.error_correcting = 1;
}

void drop_skip(int lines)
{
    while (lines-- > 0)
        read_drop_line();
}

void drop_close()
{
    dos_fclose(cur_file);
    cur_file = nullptr;
}

// Whoever set the line up named the caller's line: BBSes that run the door
// on the caller's terminal or stdio often write a local caller, speed 0 or
// a speed code of their own.
void drop_named_line()
{
    const int16_t com = door.com_port ? door.com_port : int16_t(1);
    if (!port_link_named(com))
        return;
    door.com_port = com;
    if (!door.baud_rate)
        door.baud_rate = speed_if_named;
    drop_speed_given();
}

void drop_speed_if_named(int32_t speed) { speed_if_named = speed; }

void drop_speed_given()
{
    if (door.baud_rate)
        return;
    door.baud_rate = DROP_SPEED_UNSAID;
    door_speed_unsaid = 1;
}

void strip_spaces(char* s)
{
    while (s[0] == ' ')
        memmove(s, s + 1, strlen(s));  // the rest and its NUL, one place left
    size_t n = strlen(s);
    while (n && s[n - 1] == ' ')
        s[--n] = 0;
}
