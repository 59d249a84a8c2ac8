// DOS file and directory services on Windows, whose paths are DOS paths
// already: '\' and '/' both separate, names are found in any letter case,
// and a drive letter names a drive.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>

#include "platform/common/dos_file.h"
#include "platform/dos.h"

namespace {
// A device's name (CON, NUL, COM1, in any directory) or the device
// namespace: never opened as a file, since opening one has its own
// effects (a port's lines, the console's input).
bool names_a_device(const char* path)
{
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    return n > 0 && n < sizeof full && strncmp(full, "\\\\.\\", 4) == 0;
}
}  // namespace

DosFile* dos_fopen(const char* path, const char* mode)
{
    const int text = dos_file_text_mode(mode);
    if (text < 0 || !*path || names_a_device(path))
        return nullptr;
    // Only a file on a disk is read: a pipe would block start-up, and DOS
    // cannot open a directory (nor can CreateFile without backup rights).
    const HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    FILE* fp = _fdopen(fd, "rb");
    if (!fp) {
        _close(fd);
        return nullptr;
    }
    return dos_file_adopt(fp, text == 1);
}

int dos_file_exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0; }

// A directory on no drive (a share's \\server\name) has no drive number:
// -1, which setting the drive ignores.
int dos_get_drive()
{
    char cwd[MAX_PATH];
    const DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    return n >= 2 && n < sizeof cwd && cwd[1] == ':' ? toupper(static_cast<unsigned char>(cwd[0])) - 'A' : -1;
}

void dos_set_drive(int drive)
{
    if (drive < 0 || drive >= 26)
        return;
    const char root[3] = {char('A' + drive), ':', 0};  // "C:" goes to that drive's own current directory
    SetCurrentDirectoryA(root);
}

void dos_get_dir(char* buf, size_t size)
{
    char cwd[4096];
    const DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    if (n == 0 || n >= sizeof cwd)
        cwd[0] = 0;  // cannot be told: setting it again then changes nothing
    const bool drive = cwd[0] && cwd[1] == ':';
    snprintf(buf, size, "%s", cwd + (drive ? 2 : 0));
}

int dos_set_dir(const char* path) { return *path && SetCurrentDirectoryA(path) ? 0 : -1; }
