// Where the watch sockets live, and whom they trust: KELVANE_RUN_DIR, else
// the user's runtime directory, else the system's (/run/kelvane, made by
// the package with a group for the sysops), else a directory of the
// user's own under the temporary one.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/linux/watch.h"

namespace linux_host {
namespace {

constexpr char SYSTEM_DIR[] = "/run/kelvane";

struct Place {
    std::string path;
    bool make;     // made when missing
    bool private_; // under a directory others make names in: ours alone, 0700
};

bool is_dir(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The places in the order they are taken.
std::vector<Place> places()
{
    if (const char* run = getenv("KELVANE_RUN_DIR"); run && *run)
        return {{run, true, false}};
    std::vector<Place> out;
    if (const char* xdg = getenv("XDG_RUNTIME_DIR"); xdg && *xdg && is_dir(xdg))
        out.push_back({std::string(xdg) + "/kelvane", true, false});
    out.push_back({SYSTEM_DIR, false, false});
    const char* tmp = getenv("TMPDIR");
    out.push_back({std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvane-" + std::to_string(geteuid()), true, true});
    return out;
}

bool in_groups(gid_t g)
{
    if (g == getegid())
        return true;
    gid_t list[256];
    const int n = getgroups(256, list);
    for (int i = 0; i < n; i++) {
        if (list[i] == g)
            return true;
    }
    return false;
}

// `door`: the door's own check, which also wants the directory its
// user's or root's, and a group that may write it the door's own.
bool trusted(const Place& p, bool door, WatchDir* d, std::string* why)
{
    struct stat st;
    if (lstat(p.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = p.path + " is not a directory";
        return false;
    }
    if (p.private_ && (st.st_uid != geteuid() || (st.st_mode & 077))) {
        *why = p.path + " is not this user's own";
        return false;
    }
    const bool others_write = (st.st_mode & S_IWOTH) || (door && (st.st_mode & S_IWGRP) && !in_groups(st.st_gid)) ||
                              (door && st.st_uid != geteuid() && st.st_uid != 0);
    if (others_write) {
        *why = p.path + " can be written by users outside the door's user and group";
        return false;
    }
    d->path = p.path;
    d->uid = st.st_uid;
    d->gid = st.st_gid;
    d->group = (st.st_mode & S_IXGRP) != 0;
    return true;
}

}  // namespace

bool watch_dir(WatchDir* d, std::string* why)
{
    for (const Place& p : places()) {
        if (!p.make && !is_dir(p.path))
            continue;
        if (p.make && mkdir(p.path.c_str(), 0700) != 0 && errno != EEXIST) {
            *why = "cannot make " + p.path + ": " + strerror(errno);
            return false;
        }
        return trusted(p, true, d, why);
    }
    *why = "no run directory";
    return false;
}

std::vector<WatchDir> watch_dirs(std::vector<std::string>* refused)
{
    std::vector<WatchDir> out;
    for (const Place& p : places()) {
        WatchDir d;
        std::string why;
        if (!is_dir(p.path))
            continue;
        if (trusted(p, false, &d, &why))
            out.push_back(d);
        else
            refused->push_back(why);
    }
    return out;
}

bool watch_peer_in_group(int fd, gid_t g)
{
    ucred cred;
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    if (cred.gid == g)
        return true;
    gid_t groups[256];
    len = sizeof groups;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups, &len) != 0)
        return false;
    for (size_t i = 0; i < len / sizeof(gid_t); i++) {
        if (groups[i] == g)
            return true;
    }
    return false;
}

bool watch_peer_trusted(int fd, const WatchDir& d, ucred* cred)
{
    socklen_t len = sizeof *cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, cred, &len) != 0)
        return false;
    return cred->uid == d.uid || cred->uid == 0 || cred->uid == geteuid() ||
           (d.group && watch_peer_in_group(fd, d.gid));
}

}  // namespace linux_host
