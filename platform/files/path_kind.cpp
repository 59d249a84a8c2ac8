// With stat, on both hosts, not std::filesystem: that library (and the C++
// locales it brings) would double the program's code for the three
// questions asked.
#include "platform/path_kind.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

PathKind path_kind(const char* path, std::string* why)
{
    struct stat st;
    if (stat(path, &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return PathKind::Missing;
        *why = strerror(errno);
        return PathKind::Unknown;
    }
    if (S_ISREG(st.st_mode))
        return PathKind::Regular;
    return S_ISDIR(st.st_mode) ? PathKind::Directory : PathKind::Other;
}
