// The file system below the DOS file services: what differs per platform.
// The services (dos_file.cpp) decode text and binary mode, buffer and keep
// the open files; a file system only opens, reads and closes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class FileSystem {
public:
    // A regular file opened for reading, or -1. Never a device, a pipe or a
    // directory: opening or reading one could block or never end.
    virtual intptr_t open(const char* dos_path) = 0;
    // Up to size bytes: how many were read (fewer is not the end), 0 at the
    // end, -1 on an error.
    virtual ptrdiff_t read(intptr_t file, void* buf, size_t size) = 0;
    virtual int close(intptr_t file) = 0;  // 0, or -1 when closing failed
    // 1 when something exists under the path (the access-mode-0 test), else 0.
    virtual int exists(const char* dos_path) = 0;
    // For the sysop: the host's own name for the path, and why open
    // refuses it (what is missing on the way, what the host said); empty
    // when it opens.
    virtual std::string why_not(const char* dos_path, std::string* host) = 0;

protected:
    ~FileSystem() = default;
};

// The machine's own files, under its own rules for names (POSIX or Windows).
FileSystem& native_files();
// The one the DOS file services read through: each platform says which
// (the real hosts the native one, the simulated PC its own over it).
FileSystem& file_system();
