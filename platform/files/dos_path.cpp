/*
 * Rebuilds a DOS path one name at a time, so a name corrected to the host's letter case is already
 * in place when the next one is looked up beneath it.
 */
#include "platform/files/dos_path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

std::string dos_path_resolve(const char* dos_path)
{
    const bool drive = dos_path[0] && dos_path[1] == ':' && isalpha(static_cast<unsigned char>(dos_path[0]));
    std::string p = dos_path + (drive ? 2 : 0);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    const bool absolute = !p.empty() && p[0] == '/';
    std::string out = absolute ? "/" : "";
    size_t i = 0;
    // The bound includes p.size(): after a trailing separator one empty name is read and skipped,
    // then i passes the end.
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
        // lstat does not follow links, so a symbolic link whose target is gone still counts as an
        // exact match.
        if (name != "." && name != ".." && lstat(exact.c_str(), &st) != 0) {
            if (DIR* d = opendir(dir.c_str())) {
                while (dirent* e = readdir(d)) {
                    if (strcasecmp(e->d_name, name.c_str()) == 0) {
                        name = e->d_name;
                        break;
                    }
                }
                closedir(d);
            }
        }
        out += name;
        if (j < p.size())
            out += '/';
    }
    return out.empty() ? std::string(".") : out;
}
