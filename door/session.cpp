// The session record, the reading state and the small helpers that the
// configuration reader and the drop-file readers share.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door/output.h"
#include "door/session.h"

DoorSession door;
StartTime start_time;
DosFile* cur_file;
char line_buf[DOOR_LINE];
char path_buf[DOOR_LINE];
int door_argc;
char** door_argv;
const char* door_drop_option;
int16_t door_drop_option_is_file;
int16_t door_node_option;
int16_t door_speed_unsaid;
const char* door_end_reason;

void door_end(const char* reason)
{
    door_end_reason = reason;
    exit(0);
}

void door_session_reset()
{
    memset(&door, 0, sizeof door);
    door.ansi = 1;
    door.minutes_allowed = 60;
    door.node = 1;
    start_time = StartTime{};
    cur_file = nullptr;
    line_buf[0] = path_buf[0] = 0;
    door_end_reason = nullptr;
    door_drop_option = nullptr;
    door_drop_option_is_file = 0;
    door_node_option = 0;
    door_speed_unsaid = 0;
}

namespace {
struct SessionInit {
    SessionInit() { door_session_reset(); }
} session_init;
}  // namespace

void copy_text(char* dst, const char* src, int size)
{
    int n = 0;
    while (n < size - 1 && src[n]) {
        dst[n] = src[n];
        n++;
    }
    dst[n] = 0;
}

void upper_case(char* s)
{
    for (; *s; s++)
        if (*s >= 'a' && *s <= 'z')
            *s = char(*s - 'a' + 'A');
}

void door_fail(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    console_vprintf(format, ap);
    va_end(ap);
    exit(1);
}

char* read_line(DosFile* file, char* buf, int size)
{
    if (size < 2)
        return nullptr;
    buf[size - 1] = 1;  // cleared only when the line fills the buffer, NULs in it or not
    if (dos_feof(file) || !dos_fgets(buf, size, file))
        return nullptr;
    const size_t n = strlen(buf);
    if (n && buf[n - 1] == '\n') {
        buf[n - 1] = 0;
    } else if (buf[size - 1] == 0 && buf[size - 2] != '\n') {
        // A line of exactly size - 1 characters is one line: take its end
        // now, or it would read as an empty line of its own.
        const int c = dos_fgetc(file);
        if (c >= 0 && c != '\n')
            dos_ungetc(c, file);
    }
    return buf;
}

void door_read_failed() { door_fail("\xfe Error reading file: %s!\n\a\a", path_buf); }

char* read_drop_line()
{
    if (!read_line(cur_file, line_buf, DOOR_LINE))
        door_read_failed();
    return line_buf;
}

int16_t file_exists(const char* path) { return int16_t(dos_file_exists(path)); }
