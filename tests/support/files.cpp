/*
 * Gives tests a temporary directory for their fixtures, some special files, and a matcher for the
 * sysop's notes. A TempDir either makes its directory or takes over the one child_temp_dir names,
 * and only the maker removes it. The matcher first turns a note's pattern into text with "*"
 * wildcards, according to the file system at hand, and then compares it by recursion.
 */
#include "tests/support/files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/support/child.h"

namespace fs = std::filesystem;

TempDir::TempDir() : path_(child_temp_dir()), owned_(path_.empty())
{
    if (!owned_)
        return;
    std::random_device rd;
    for (;;) {
        const fs::path p = fs::temp_directory_path() / ("kelvane-test-" + std::to_string(rd()));
        std::error_code ec;
        // False without an error means the name already exists, so another random number is tried;
        // a real error would repeat forever, so it aborts.
        if (fs::create_directory(p, ec)) {
            fs::permissions(p, fs::perms::owner_all, ec);  // as mkdtemp makes it
            path_ = p.string();
            break;
        }
        if (ec)
            abort();
    }
    child_temp_dir_made(path_);
}

TempDir::~TempDir()
{
    std::error_code ec;  // a leftover temporary directory is harmless
    // A directory taken over still belongs to the parent process, which goes on using it.
    if (owned_)
        fs::remove_all(path_, ec);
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

void TempDir::mkdir(const std::string& name) const { make_dir(path_ + "/" + name); }

std::string TempDir::read(const std::string& name) const
{
    std::ifstream f(path_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool make_dir(const std::string& path)
{
    std::error_code ec;
    return fs::create_directory(path, ec);
}

namespace {
// `text` from `t` as `want` from `w` says; "*" takes the shortest run
// without a blank or a line end that lets the rest match.
bool matches(const std::string& want, size_t w, const std::string& text, size_t t)
{
    if (w == want.size())
        return t == text.size();
    if (want[w] != '*')
        return t < text.size() && text[t] == want[w] && matches(want, w + 1, text, t + 1);
    // Tries the empty run first and grows it by one character after each failure. For "a*c"
    // against "abcc", the star stops at "b" first, but then a "c" is left over, so it grows to
    // "bc" and the match succeeds.
    for (size_t end = t;; end++) {
        if (matches(want, w + 1, text, end))
            return true;
        if (end == text.size() || text[end] == ' ' || text[end] == '\n')
            return false;
    }
}
}  // namespace

bool is_note(const std::string& notes, const std::string& pattern)
{
    std::string want;
    for (size_t i = 0; i < pattern.size(); i++) {
        const size_t end = pattern[i] == '<' ? pattern.find('>', i) : std::string::npos;
        // A character outside brackets, or a "<" that no ">" follows, stands for itself.
        if (end == std::string::npos) {
            want += pattern[i];
            continue;
        }
        // "<a.cfg>" becomes "a.cfg" on POSIX and "*" elsewhere. Moving i to the ">" lets the
        // loop's own step pass it.
        want += posix_file_system() ? pattern.substr(i + 1, end - i - 1) : "*";
        i = end;
    }
    // The added newline makes the notes hold exactly one finished line; empty notes or a second
    // line fail.
    return matches(want + "\n", 0, notes, 0);
}

#ifdef _WIN32
bool posix_file_system() { return false; }
bool make_special_file(const std::string&, const std::string&) { return false; }
#else
bool posix_file_system() { return true; }
bool make_special_file(const std::string& path, const std::string& kind)
{
    return kind == "fifo" ? mkfifo(path.c_str(), 0600) == 0 : symlink("/dev/zero", path.c_str()) == 0;
}
#endif
