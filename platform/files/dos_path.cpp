#include "platform/files/dos_path.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A directory as the sysop knows it: a relative one with the current
// directory it is under.
std::string shown_dir(const std::string& dir)
{
    const std::string d = dir.size() > 1 && dir.back() == '/' ? dir.substr(0, dir.size() - 1) : dir;
    if (d[0] == '/')
        return d;
    char cwd[4096];
    const std::string here = getcwd(cwd, sizeof cwd) ? cwd : "?";
    return d == "." ? "the current directory, " + here : d + " (under " + here + ")";
}

// Why `name` is not in `dir`: lstat said `lstat_err`, and the search
// without regard to case could not read the directory when `read_err`.
std::string not_found(const std::string& dir, const std::string& name, int lstat_err, int read_err)
{
    const std::string d = shown_dir(dir);
    if (lstat_err == ENOTDIR)
        return d + " is not a directory";
    if (lstat_err != ENOENT)
        return d + ": " + strerror(lstat_err);
    if (read_err)
        return "no " + name + " in " + d + ", and " + d + " cannot be read to find it in another letter case: " +
               strerror(read_err);
    return "no " + name + " in " + d + ", exactly or in any letter case";
}
}  // namespace

DosLookup dos_path_lookup(const char* dos_path)
{
    const bool drive = dos_path[0] && dos_path[1] == ':' && isalpha(static_cast<unsigned char>(dos_path[0]));
    std::string p = dos_path + (drive ? 2 : 0);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    const bool absolute = !p.empty() && p[0] == '/';
    DosLookup found;
    std::string& out = found.host;
    out.assign(absolute ? 1 : 0, '/');
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos)
            j = p.size();
        std::string name = p.substr(i, j - i);
        i = j + 1;
        if (name.empty())
            continue;
        const std::string dir = out.empty() ? "." : out;
        std::string exact = out + name;
        struct stat st;
        if (name != "." && name != ".." && lstat(exact.c_str(), &st) != 0) {
            const int lstat_err = errno;
            int read_err = 0;
            bool matched = false;
            if (DIR* d = opendir(dir.c_str())) {
                while (dirent* e = readdir(d)) {
                    if (strcasecmp(e->d_name, name.c_str()) == 0) {
                        name = e->d_name;
                        matched = true;
                        break;
                    }
                }
                closedir(d);
            } else {
                read_err = errno;
            }
            if (!matched && found.why.empty())
                found.why = not_found(dir, name, lstat_err, read_err);
        }
        out += name;
        if (j < p.size())
            out += '/';
    }
    if (out.empty())
        out.push_back('.');
    return found;
}

std::string dos_path_resolve(const char* dos_path) { return dos_path_lookup(dos_path).host; }
