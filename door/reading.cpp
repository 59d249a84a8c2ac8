// Lines of the configuration file and the drop files.
#include <cstdio>
#include <cstring>

#include "door/reading.h"
#include "door/startup.h"

DosFile* cur_file;
char line_buf[DOOR_LINE];
char path_buf[DOOR_LINE];

namespace {
int lines_read;    // of cur_file, since reading_begin
int lines_needed;  // by its reader; 0: not said

const char* plural(int n) { return n == 1 ? "" : "s"; }

constexpr char READING_FAILED[] = "\xfe Error reading file: %s!\n\a\a";
}  // namespace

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

void reading_begin(int needed)
{
    lines_read = 0;
    lines_needed = needed;
}

void door_read_failed()
{
    char host[DOOR_LINE], note[DOOR_NOTE];
    host_name(path_buf, host, sizeof host);
    if (cur_file && dos_ferror(cur_file))
        snprintf(note, sizeof note, "%s: reading failed after line %d", host, lines_read);
    else if (lines_needed)
        snprintf(note, sizeof note, "%s has %d line%s of the %d needed", host, lines_read, plural(lines_read),
                 lines_needed);
    else
        snprintf(note, sizeof note, "%s has %d line%s, and more are needed", host, lines_read, plural(lines_read));
    door_fail_noted(note, READING_FAILED, path_buf);
}

void door_read_short(size_t got, size_t size)
{
    char host[DOOR_LINE], note[DOOR_NOTE];
    host_name(path_buf, host, sizeof host);
    snprintf(note, sizeof note, "%s has %ld byte%s of the %ld its record needs", host, long(got), plural(int(got)),
             long(size));
    door_fail_noted(note, READING_FAILED, path_buf);
}

char* read_drop_line()
{
    if (!read_line(cur_file, line_buf, DOOR_LINE))
        door_read_failed();
    lines_read++;
    return line_buf;
}

int16_t file_exists(const char* path) { return int16_t(dos_file_exists(path)); }

void host_name(const char* path, char* host, size_t size) { dos_path_explain(path, host, size, nullptr, 0); }

void open_note(const char* path, char* note, size_t size)
{
    char host[DOOR_LINE], why[DOOR_NOTE];
    dos_path_explain(path, host, sizeof host, why, sizeof why);
    if (!file_exists(path))
        snprintf(note, size, "looked up as %s: %s", host, why[0] ? why : "nothing is there");
    else
        snprintf(note, size, "%s: %s", host, why[0] ? why : "it could not be opened");
}
