// The door's watch socket, put into its run directory.
//
// A group's run directory is written by every member: one of them may put
// a link where the socket is to be, at any moment. So nothing there is
// changed by a name once the socket exists. The socket is bound in a
// directory of the door's own inside the run directory, given its mode
// by the umask at bind and its group there (where the run directory's
// setgid bit has not given it already), and linked into place under its
// name, which a link cannot do through anything that stands there.
// Every step goes through descriptors of the two directories.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/linux/watch.h"

namespace linux_host {
namespace {

constexpr int PLACE_TRIES = 4;  // a name that keeps being taken under us is given up

bool fill_address(const std::string& path, sockaddr_un* a)
{
    *a = {};
    a->sun_family = AF_UNIX;
    if (path.size() >= sizeof a->sun_path)
        return false;
    memcpy(a->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A listening socket bound at `path` with `mode` from the start; -1 with errno.
int listen_at(const std::string& path, mode_t mode)
{
    sockaddr_un a;
    if (!fill_address(path, &a)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const mode_t old = umask(~mode & 0777);
    const int bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    umask(old);
    if (bound != 0 || listen(fd, 8) != 0) {
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// A door answers there; a socket nobody listens on is a door that is gone.
// `uid`: the live door's user, where it can be told. Never waits: a door
// whose queue of watchers to let in is full is a live one.
bool answers(const std::string& path, uid_t* uid)
{
    sockaddr_un a;
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || !fill_address(path, &a)) {
        if (fd >= 0)
            close(fd);
        return true;  // cannot tell: leave it be
    }
    const bool live = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 || errno != ECONNREFUSED;
    ucred cred;
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.pid > 0)
        *uid = cred.uid;
    close(fd);
    return live;
}

std::string failed(const std::string& what) { return what + ": " + strerror(errno); }

// The run directory as it was trusted, opened: -1 when it is not (it was
// replaced meanwhile).
int open_run_dir(const WatchDir& d, std::string* why)
{
    const int fd = open(d.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        *why = failed(d.path);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    if (st.st_uid != d.uid || st.st_gid != d.gid) {
        *why = d.path + " changed while the door looked at it";
        close(fd);
        return -1;
    }
    return fd;
}

// A directory of the door's own in the run directory, opened; its name in
// `name`. -1 when none could be made or what stands there is not ours.
int make_private_dir(int run, std::string* name, std::string* why)
{
    for (int k = 0; k < PLACE_TRIES; k++) {
        *name = ".kelvane-" + std::to_string(getpid()) + "-" + std::to_string(k);
        if (mkdirat(run, name->c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            *why = failed("cannot make a directory in the run directory");
            return -1;
        }
        const int fd = openat(run, name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == geteuid() && fchmod(fd, 0700) == 0)
            return fd;
        if (fd >= 0)
            close(fd);
        *why = "the door's own directory in the run directory was taken from it";
        return -1;
    }
    *why = "no name for the door's own directory in the run directory";
    return -1;
}

enum class Place { Placed, Held, Failed };

// The socket linked from `own` at `name` in `run`, unless a live door holds
// that name (its user to `holder`); a stale socket there is replaced.
Place link_if_free(int run, int own, const std::string& dir, const std::string& bound, const std::string& name,
                   uid_t* holder, std::string* why)
{
    for (int k = 0; k < PLACE_TRIES; k++) {
        if (linkat(own, bound.c_str(), run, name.c_str(), 0) == 0)
            return Place::Placed;
        if (errno != EEXIST) {
            *why = failed(dir + "/" + name);
            return Place::Failed;
        }
        *holder = geteuid();
        if (answers(dir + "/" + name, holder))
            return Place::Held;
        unlinkat(run, name.c_str(), 0);  // left by a door that is gone; a link itself, never what it names
    }
    *why = dir + "/" + name + " keeps being taken";
    return Place::Failed;
}

bool fits(const std::string& path)
{
    sockaddr_un a;
    return fill_address(path, &a);
}

// The socket at `*name`; where a live door of this user holds it, this one
// takes name-PID. False with `why` said.
bool link_into_place(int run, int own, const std::string& dir, const std::string& bound, std::string* name,
                     std::string* why)
{
    uid_t holder;
    const Place first = link_if_free(run, own, dir, bound, *name, &holder, why);
    if (first != Place::Held)
        return first == Place::Placed;
    if (holder != geteuid()) {
        *why = dir + "/" + *name + " is taken by a running door of user " + std::to_string(holder);
        return false;
    }
    const std::string second = *name + "-" + std::to_string(getpid());  // the node's name is a live door's
    if (!fits(dir + "/" + second)) {
        *why = dir + "/" + *name + " is taken";
        return false;
    }
    const Place then = link_if_free(run, own, dir, bound, second, &holder, why);
    if (then == Place::Held)
        *why = dir + "/" + second + " is taken";
    else if (then == Place::Placed)
        *name = second;
    return then == Place::Placed;
}

constexpr int NODE_LAST = 32767;  // the session's node is 16-bit

// The socket at the lowest nodeN that no live door holds, whoever's; N to
// `node`. The name taken is the claim: linkat gives it to one door only.
bool link_lowest_node(int run, int own, const std::string& dir, const std::string& bound, std::string* name,
                      int* node, std::string* why)
{
    for (int n = 1; n <= NODE_LAST; n++) {
        *name = "node" + std::to_string(n);
        if (!fits(dir + "/" + *name))
            break;
        uid_t holder;
        const Place p = link_if_free(run, own, dir, bound, *name, &holder, why);
        if (p == Place::Placed)
            *node = n;
        if (p != Place::Held)
            return p == Place::Placed;
    }
    *why = "no node's name is free in " + dir;
    return false;
}

// Doors placing their sockets in one run directory take turns, so that a
// stale socket one of them replaces is never one that another has just
// linked there. A turn held too long (a member's own lock) is not waited
// out: the door goes on without it. The turn ends when `run` is closed.
constexpr int TURN_WAIT_MS = 2000;

void take_turn(int run)
{
    for (int waited = 0; flock(run, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK && waited < TURN_WAIT_MS;
         waited += 10)
        usleep(10000);
}

}  // namespace

namespace {

// The socket bound under `name` in the door's own directory, and linked
// into the run directory under that name or, with `node`, the lowest free
// node's.
int listen_placed(const WatchDir& d, const std::string& name, int* node, std::string* path, ino_t* ino,
                  std::string* why)
{
    // The whole path is the watchers' to connect to: it must fit a socket's name.
    if (!fits(d.path + "/" + name)) {
        *why = d.path + "/" + name + " is too long for a socket's name";
        return -1;
    }
    const int run = open_run_dir(d, why);
    if (run < 0)
        return -1;
    std::string own_name;
    const int own = make_private_dir(run, &own_name, why);
    if (own < 0) {
        close(run);
        return -1;
    }
    int fd = listen_at("/proc/self/fd/" + std::to_string(own) + "/" + name, d.group ? 0660 : 0600);
    struct stat st = {};
    if (fd >= 0 && fstatat(own, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        close(fd);
        fd = -1;
    }
    if (fd < 0)
        *why = failed(d.path + "/" + name);
    // The group's members may connect, where the directory lets them in;
    // without that the door is still its user's to watch.
    std::string group_fault;
    if (fd >= 0 && d.group && st.st_gid != d.gid &&
        fchownat(own, name.c_str(), uid_t(-1), d.gid, AT_SYMLINK_NOFOLLOW) != 0)
        group_fault = failed("the group of " + d.path + " cannot watch");
    std::string placed = name;
    if (fd >= 0) {
        take_turn(run);
        if (!(node ? link_lowest_node(run, own, d.path, name, &placed, node, why)
                   : link_into_place(run, own, d.path, name, &placed, why))) {
            close(fd);
            fd = -1;
        }
    }
    unlinkat(own, name.c_str(), 0);
    close(own);
    unlinkat(run, own_name.c_str(), AT_REMOVEDIR);
    close(run);
    if (fd < 0)
        return -1;
    *why = group_fault;
    *path = d.path + "/" + placed;
    *ino = st.st_ino;
    return fd;
}

}  // namespace

int watch_listen(const WatchDir& d, const std::string& name, std::string* path, ino_t* ino, std::string* why)
{
    return listen_placed(d, name, nullptr, path, ino, why);
}

int watch_listen_node(const WatchDir& d, int* node, std::string* path, ino_t* ino, std::string* why)
{
    return listen_placed(d, "node1", node, path, ino, why);
}

}  // namespace linux_host
