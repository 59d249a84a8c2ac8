// A DOS file as the readers see it: a stdio stream read in DOS's text or
// binary mode. Each platform opens the file its own way (only a regular
// file is ever read); reading it is the same everywhere.
#pragma once
#include <cstdio>

struct DosFile {
    FILE* fp;
    bool text;
    bool eof;  // text mode: end of file or the Ctrl-Z that ends it
};

// 1 for "rt", 0 for "rb", -1 for any other mode (only reading is offered).
int dos_file_text_mode(const char* mode);
// The DosFile that reads `fp` from now on and closes it at dos_fclose.
DosFile* dos_file_adopt(FILE* fp, bool text);
