// The machine's files and directories on Windows (and the simulated PC
// there), whose paths are DOS paths already: '\' and '/' both separate,
// names are found in any letter case, and a drive letter names a drive.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/files/file_system.h"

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

class WindowsFiles final : public FileSystem {
public:
    // Only a file on a disk is read: a pipe would block start-up, and DOS
    // cannot open a directory (nor can CreateFile without backup rights).
    intptr_t open(const char* dos_path) override
    {
        if (!*dos_path || names_a_device(dos_path))
            return -1;
        const HANDLE h = CreateFileA(dos_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return -1;
        if (GetFileType(h) != FILE_TYPE_DISK) {
            CloseHandle(h);
            return -1;
        }
        return reinterpret_cast<intptr_t>(h);
    }
    ptrdiff_t read(intptr_t file, void* buf, size_t size) override
    {
        DWORD got = 0;
        const DWORD want = DWORD(std::min<size_t>(size, 1u << 30));
        return ReadFile(reinterpret_cast<HANDLE>(file), buf, want, &got, nullptr) ? ptrdiff_t(got) : -1;
    }
    int close(intptr_t file) override { return CloseHandle(reinterpret_cast<HANDLE>(file)) ? 0 : -1; }
    int exists(const char* dos_path) override { return GetFileAttributesA(dos_path) != INVALID_FILE_ATTRIBUTES ? 1 : 0; }
    // Windows finds names in any letter case itself: what is missing is
    // the first name on the way that is not there.
    std::string why_not(const char* dos_path, std::string* host) override
    {
        char full[MAX_PATH];
        const DWORD n = GetFullPathNameA(dos_path, sizeof full, full, nullptr);
        *host = n > 0 && n < sizeof full ? full : dos_path;
        const DWORD attrs = GetFileAttributesA(host->c_str());
        if (attrs == INVALID_FILE_ATTRIBUTES) {
            const DWORD err = GetLastError();
            if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND)
                return system_text(err);
            std::string dir = *host, name;
            for (size_t cut; (cut = dir.find_last_of("\\/")) != std::string::npos;) {
                name = dir.substr(cut + 1);
                dir.erase(cut);
                if (GetFileAttributesA((dir.find_first_of("\\/") == std::string::npos ? dir + "\\" : dir).c_str()) !=
                    INVALID_FILE_ATTRIBUTES)
                    break;
            }
            return "no " + name + " in " + dir;
        }
        if (attrs & FILE_ATTRIBUTE_DIRECTORY)
            return "a directory, not a file";
        const intptr_t h = open(dos_path);
        if (h == -1)
            return names_a_device(dos_path) ? "a device, never read" : system_text(GetLastError());
        close(h);
        return "";
    }

private:
    static std::string system_text(DWORD err)
    {
        char text[256];
        DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err, 0, text,
                                 sizeof text, nullptr);
        while (n && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.'))
            n--;
        return n ? std::string(text, n) : "error " + std::to_string(err);
    }
};
WindowsFiles files;
}  // namespace

FileSystem& native_files() { return files; }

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
