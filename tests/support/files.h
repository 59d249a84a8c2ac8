// A temporary directory of fixture files, removed afterwards.
#pragma once
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string write(const std::string& name, const std::string& content) const;  // returns the full path
    void mkdir(const std::string& name) const;
    std::string read(const std::string& name) const;  // empty when missing

private:
    std::string path_;
    bool owned_;  // made here, not taken over from a parent (tests/support/child.h)
};

// What a file system may hold besides files and directories: a FIFO, a
// link to a device, a process's directory removed under it. POSIX has all
// three, Windows none: there the tests of them have nothing to show.
bool posix_file_system();
// A FIFO no one writes ("fifo"), or else a link to /dev/zero, at `path`.
bool make_special_file(const std::string& path, const std::string& kind);
bool make_dir(const std::string& path);

// Whether `notes` is one sysop's note (a line) as `pattern` says: "*"
// stands for any text up to a blank or the line's end, and "<name>" for a
// file's name as a POSIX file system finds it (names in their own letter
// case), which Windows gives as its full path instead: any name there.
bool is_note(const std::string& notes, const std::string& pattern);
