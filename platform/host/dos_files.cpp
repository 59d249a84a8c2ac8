// DOS file and directory services over POSIX, shared by host and sim:
// opening (reading is portable) and the current directory.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/dos_file.h"
#include "platform/host/dos_path.h"
#include "platform/dos.h"

DosFile* dos_fopen(const char* path, const char* mode)
{
    const int text = dos_file_text_mode(mode);
    if (text < 0)
        return nullptr;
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
    return dos_file_adopt(fp, text == 1);
}

int dos_file_exists(const char* path)
{
    return access(dos_path_resolve(path).c_str(), F_OK) == 0 ? 1 : 0;
}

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
