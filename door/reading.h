// The reading state that the configuration reader and the drop-file
// readers share: the open file, its name for messages, the line last read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

constexpr int DOOR_LINE = 256;

extern DosFile* cur_file;
extern char line_buf[DOOR_LINE];
extern char path_buf[DOOR_LINE];

char* read_line(DosFile* file, char* buf, int size);
// The next line of cur_file into line_buf; a file that ends first is
// door_read_failed.
char* read_drop_line();
// cur_file was just opened: its lines are counted from here, and its
// reader reads `needed` of them (0: not said), for the sysop's note of a
// file that is short.
void reading_begin(int needed);
// The reading message for path_buf, exit code 1; the sysop's note says
// how many lines the file has of those needed, or that a read failed.
[[noreturn]] void door_read_failed();
// The same for a record of `size` bytes of which the file gave `got`.
[[noreturn]] void door_read_short(size_t got, size_t size);
int16_t file_exists(const char* path);
// The host's name for a path, for the sysop's notes.
void host_name(const char* path, char* host, size_t size);
// The sysop's note for a path that does not open: the name the host
// looked up, and what stopped it.
void open_note(const char* path, char* note, size_t size);
