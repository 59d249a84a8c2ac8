// The reading state that the configuration reader and the drop-file
// readers share: the open file, its name for messages, the line last read.
#pragma once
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
// The reading message for path_buf, exit code 1.
[[noreturn]] void door_read_failed();
int16_t file_exists(const char* path);
