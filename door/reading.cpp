// Lines of the configuration file and the drop files.
#include <cstring>

#include "door/reading.h"
#include "door/startup.h"

DosFile* cur_file;
char line_buf[DOOR_LINE];
char path_buf[DOOR_LINE];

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
