// The DOS file services over a platform's file system: text mode drops
// every carriage return and ends the file at Ctrl-Z; binary mode gives the
// bytes as they are. A read error ends the file as its end would, and
// ferror tells it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_system.h"

struct DosFile {
    DosFile(intptr_t h, bool t) : handle(h), text(t) {}
    intptr_t handle;
    bool text;
    bool eof = false;    // the end, or in text mode the Ctrl-Z that ends it
    bool error = false;  // a read failed: nothing more is read
    size_t pos = 0, len = 0;
    DosFile* prev = nullptr;  // the open files, for dos_files_close_all
    DosFile* next = nullptr;
    unsigned char buf[4096];
};

namespace {
DosFile* open_files;

// 1 for "rt", 0 for "rb", -1 for any other mode (only reading is offered).
int text_mode(const char* mode)
{
    if (strcmp(mode, "rt") == 0)
        return 1;
    return strcmp(mode, "rb") == 0 ? 0 : -1;
}

// False at the end or on an error, which the file then remembers; a read
// that gives fewer bytes than asked for is neither.
bool refill(DosFile* f)
{
    if (f->eof || f->error)
        return false;
    const ptrdiff_t n = file_system().read(f->handle, f->buf, sizeof f->buf);
    if (n <= 0) {
        (n == 0 ? f->eof : f->error) = true;
        return false;
    }
    f->pos = 0;
    f->len = size_t(n);
    return true;
}

inline int next_byte(DosFile* f)
{
    if (f->pos == f->len && !refill(f))
        return -1;
    return f->buf[f->pos++];
}
}  // namespace

DosFile* dos_fopen(const char* path, const char* mode)
{
    const int text = text_mode(mode);
    if (text < 0)
        return nullptr;
    const intptr_t h = file_system().open(path);
    if (h == -1)
        return nullptr;
    DosFile* f = new DosFile(h, text == 1);
    f->next = open_files;
    if (open_files)
        open_files->prev = f;
    open_files = f;
    return f;
}

int dos_fgetc(DosFile* f)
{
    if (!f->text)
        return next_byte(f);
    for (;;) {
        const int c = next_byte(f);
        if (c == '\r')
            continue;
        if (c == 26)
            f->eof = true;
        return c == 26 ? -1 : c;
    }
}

// The character just read is the one before the read position, in either
// mode: text mode's carriage returns and Ctrl-Z are never given.
int dos_ungetc(int c, DosFile* f)
{
    if (c < 0 || f->pos == 0)
        return -1;
    f->buf[--f->pos] = static_cast<unsigned char>(c);
    return c;
}

// As fgets: a read error gives null, whatever the line held by then.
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
    if (n == 0 || f->error)
        return nullptr;
    buf[n] = 0;
    return buf;
}

size_t dos_fread(void* buf, size_t size, DosFile* f)
{
    auto* out = static_cast<unsigned char*>(buf);
    size_t n = 0;
    if (!f->text) {
        while (n < size && (f->pos < f->len || refill(f))) {
            const size_t take = std::min(size - n, f->len - f->pos);
            memcpy(out + n, f->buf + f->pos, take);
            f->pos += take;
            n += take;
        }
        return n;
    }
    int c;
    while (n < size && (c = dos_fgetc(f)) >= 0)
        out[n++] = static_cast<unsigned char>(c);
    return n;
}

// Text mode copies the runs between carriage returns whole, up to the
// Ctrl-Z if the stretch has one.
size_t dos_fread_some(void* buf, size_t size, DosFile* f)
{
    auto* out = static_cast<unsigned char*>(buf);
    if (f->text && f->eof)
        return 0;  // a Ctrl-Z ended it
    size_t n = 0;
    while (n == 0 && (f->pos < f->len || refill(f))) {
        const unsigned char* at = f->buf + f->pos;
        const size_t take = std::min(size, f->len - f->pos);
        if (!f->text) {
            memcpy(out, at, take);
            f->pos += take;
            return take;
        }
        const auto* z = static_cast<const unsigned char*>(memchr(at, 26, take));
        const unsigned char* end = z ? z : at + take;
        for (const unsigned char* p = at; p < end;) {
            const auto* cr = static_cast<const unsigned char*>(memchr(p, '\r', size_t(end - p)));
            const unsigned char* stop = cr ? cr : end;
            memcpy(out + n, p, size_t(stop - p));
            n += size_t(stop - p);
            p = cr ? cr + 1 : end;
        }
        f->pos += size_t(end - at);
        if (z) {
            f->eof = true;
            f->pos++;
            return n;
        }
    }
    return n;
}

int dos_feof(DosFile* f) { return f->eof ? 1 : 0; }
int dos_ferror(DosFile* f) { return f->error ? 1 : 0; }

int dos_fclose(DosFile* f)
{
    (f->prev ? f->prev->next : open_files) = f->next;
    if (f->next)
        f->next->prev = f->prev;
    const int r = file_system().close(f->handle);
    delete f;
    return r == 0 ? 0 : -1;
}

int dos_file_exists(const char* path) { return file_system().exists(path); }

void dos_path_explain(const char* path, char* host, size_t host_size, char* why, size_t why_size)
{
    std::string name;
    const std::string reason = file_system().why_not(path, &name);
    if (host_size)
        snprintf(host, host_size, "%s", name.c_str());
    if (why_size)
        snprintf(why, why_size, "%s", reason.c_str());
}

void dos_files_close_all()
{
    while (open_files)
        dos_fclose(open_files);
}
