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
};
