// Reading a DOS file: text mode drops every carriage return and ends the
// file at Ctrl-Z; binary mode gives the bytes as they are.
#include "platform/common/dos_file.h"

#include <cstring>

#include "platform/dos.h"

int dos_file_text_mode(const char* mode)
{
    if (strcmp(mode, "rt") == 0)
        return 1;
    return strcmp(mode, "rb") == 0 ? 0 : -1;
}

DosFile* dos_file_adopt(FILE* fp, bool text) { return new DosFile{fp, text, false}; }

namespace {
// A file is read by one thread only: the stream's lock is not taken for
// every character.
inline int next_byte(FILE* fp)
{
#ifdef _WIN32
    return _getc_nolock(fp);
#else
    return getc_unlocked(fp);
#endif
}
}  // namespace

int dos_fgetc(DosFile* f)
{
    if (!f->text)
        return next_byte(f->fp);
    if (f->eof)
        return -1;
    for (;;) {
        const int c = next_byte(f->fp);
        if (c == '\r')
            continue;
        if (c == 26 || c == EOF) {
            f->eof = true;
            return -1;
        }
        return c;
    }
}

// A character dos_fgetc gave is neither a carriage return nor the Ctrl-Z
// that ends a text file, so the stream can take it back as it is.
int dos_ungetc(int c, DosFile* f) { return ungetc(c, f->fp); }

char* dos_fgets(char* buf, int size, DosFile* f)
{
    if (size <= 0)
        return nullptr;
    int n = 0;
    while (n < size - 1) {
        const int c = dos_fgetc(f);
        if (c < 0)
            break;
        buf[n++] = char(c);
        if (c == '\n')
            break;
    }
    if (n == 0)
        return nullptr;
    buf[n] = 0;
    return buf;
}

size_t dos_fread(void* buf, size_t size, DosFile* f)
{
    if (!f->text)
        return fread(buf, 1, size, f->fp);
    size_t n = 0;
    int c;
    while (n < size && (c = dos_fgetc(f)) >= 0)
        static_cast<unsigned char*>(buf)[n++] = static_cast<unsigned char>(c);
    return n;
}

int dos_feof(DosFile* f) { return (f->text && f->eof) || feof(f->fp) ? 1 : 0; }
int dos_ferror(DosFile* f) { return ferror(f->fp) ? 1 : 0; }

int dos_fclose(DosFile* f)
{
    const int r = fclose(f->fp);
    delete f;
    return r == 0 ? 0 : -1;
}
