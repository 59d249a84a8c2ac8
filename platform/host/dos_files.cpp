// DOS file and directory services over POSIX, shared by host and sim.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/dos_path.h"
#include "platform/dos.h"

struct DosFile {
    FILE* fp;
    bool text;
    bool eof;  // text mode: end of file or the Ctrl-Z that ends it
};

DosFile* dos_fopen(const char* path, const char* mode)
{
    const bool text = strcmp(mode, "rt") == 0;
    if (!text && strcmp(mode, "rb") != 0)
        return nullptr;  // read-only services
    // Only a regular file is read: a FIFO would block the open (and so
    // start-up) for ever, a device such as /dev/zero would never end, and
    // DOS cannot open a directory. O_NONBLOCK lets the open return to be
    // looked at.
    const std::string real = dos_path_resolve(path);
    const int fd = open(real.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    FILE* fp = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
    if (!fp) {
        close(fd);
        return nullptr;
    }
    return new DosFile{fp, text, false};
}

// A file is read by one thread only: the stream's lock is not taken for
// every character.
int dos_fgetc(DosFile* f)
{
    if (!f->text)
        return getc_unlocked(f->fp);
    if (f->eof)
        return -1;
    for (;;) {
        const int c = getc_unlocked(f->fp);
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

int dos_file_exists(const char* path)
{
    return access(dos_path_resolve(path).c_str(), F_OK) == 0 ? 1 : 0;
}

int dos_get_drive() { return 2; }  // one file system: always C:
void dos_set_drive(int) {}

void dos_get_dir(char* buf, size_t size)
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = 0;  // gone or too deep: setting it again then changes nothing
    for (char* p = cwd; *p; p++)
        if (*p == '/')
            *p = '\\';
    snprintf(buf, size, "%s", cwd);
}

int dos_set_dir(const char* path) { return chdir(dos_path_resolve(path).c_str()) == 0 ? 0 : -1; }
