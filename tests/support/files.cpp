#include "tests/support/files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

TempDir::TempDir()
{
    char tmpl[] = "/tmp/kelvane-test-XXXXXX";
    if (!mkdtemp(tmpl))
        abort();
    path_ = tmpl;
}

TempDir::~TempDir()
{
    const std::string cmd = "rm -rf '" + path_ + "'";
    if (system(cmd.c_str()) != 0) {
        // a leftover temporary directory is harmless
    }
}

std::string TempDir::write(const std::string& name, const std::string& content) const
{
    const std::string full = path_ + "/" + name;
    FILE* f = fopen(full.c_str(), "wb");
    if (!f)
        abort();
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
    return full;
}

void TempDir::mkdir(const std::string& name) const { ::mkdir((path_ + "/" + name).c_str(), 0755); }

std::string TempDir::read(const std::string& name) const
{
    std::ifstream f(path_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
