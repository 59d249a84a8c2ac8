// Where the watch sockets live: KELVANE_RUN_DIR, else the user's runtime
// directory, else a directory of the user's own under the temporary one.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/watch.h"

namespace host {

std::string watch_dir(std::string* why)
{
    std::string dir;
    bool shared_parent = false;  // others can make names there: trust only our own
    if (const char* run = getenv("KELVANE_RUN_DIR"); run && *run) {
        dir = run;
    } else if (const char* xdg = getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        dir = std::string(xdg) + "/kelvane";
    } else {
        const char* tmp = getenv("TMPDIR");
        dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvane-" + std::to_string(geteuid());
        shared_parent = true;
    }
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "cannot make " + dir + ": " + strerror(errno);
        return "";
    }
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = dir + " is not a directory";
        return "";
    }
    if (shared_parent && (st.st_uid != geteuid() || (st.st_mode & 077))) {
        *why = dir + " is not this user's own";
        return "";
    }
    return dir;
}

}  // namespace host
