// The machine's files and directories on POSIX, as DOS names them (Linux,
// and the simulated PC there).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_system.h"

namespace {
class PosixFiles final : public FileSystem {
public:
    // O_NONBLOCK lets the open of a FIFO return to be looked at: it would
    // block (and so start-up) for ever. A device such as /dev/zero would
    // never end, and DOS cannot open a directory.
    intptr_t open(const char* dos_path) override
    {
        const std::string real = dos_path_resolve(dos_path);
        const int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    ptrdiff_t read(intptr_t file, void* buf, size_t size) override
    {
        for (;;) {
            const ssize_t n = ::read(int(file), buf, size);
            if (n >= 0 || errno != EINTR)
                return n < 0 ? -1 : n;
        }
    }
    int close(intptr_t file) override { return ::close(int(file)) == 0 ? 0 : -1; }
    int exists(const char* dos_path) override { return access(dos_path_resolve(dos_path).c_str(), F_OK) == 0 ? 1 : 0; }
    std::string why_not(const char* dos_path, std::string* host) override
    {
        const DosLookup found = dos_path_lookup(dos_path);
        *host = found.host;
        if (!found.why.empty())
            return found.why;
        struct stat st;
        if (stat(found.host.c_str(), &st) != 0)
            return errno == ENOENT ? "a symbolic link to nothing" : strerror(errno);
        if (S_ISDIR(st.st_mode))
            return "a directory, not a file";
        if (!S_ISREG(st.st_mode))
            return "not a regular file (a device, a FIFO or a socket is never read)";
        const intptr_t fd = open(dos_path);
        if (fd < 0)
            return strerror(errno);
        close(fd);
        return "";
    }
};
PosixFiles files;
}  // namespace

FileSystem& native_files() { return files; }

int dos_get_drive() { return 2; }  // one file system: always C:
void dos_set_drive(int) {}

namespace {
// The directory dos_get_dir last gave, as the host names it and in DOS's
// words: a host name may hold a backslash or have namesakes in another case,
// which the DOS words alone would take for another directory.
std::string got_host, got_dos;
}  // namespace

void dos_get_dir(char* buf, size_t size)
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = 0;  // gone or too deep: setting it again then changes nothing
    got_host = cwd;
    for (char* p = cwd; *p; p++)
        if (*p == '/')
            *p = '\\';
    snprintf(buf, size, "%s", cwd);
    got_dos = buf;
}

int dos_set_dir(const char* path)
{
    const std::string real = !got_host.empty() && got_dos == path ? got_host : dos_path_resolve(path);
    return chdir(real.c_str()) == 0 ? 0 : -1;
}
