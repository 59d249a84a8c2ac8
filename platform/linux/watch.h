// The watch socket: between a running door and the sysop's watchers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>
#include <vector>

#include "platform/bios.h"

namespace linux_host {

// Messages, one per packet. Door to watcher: INFO and the caller's name
// (once, first), SCREEN and the TEXT_BYTES of the text buffer and the
// cursor's row, column, start and end lines, TEXT and console text as the
// door wrote it, SHELL: run the sysop's shell here (Alt-D came from this
// watcher). Watcher to door: KEY and a BIOS code, low byte first;
// SHELL_DONE when that shell has ended.
enum : uint8_t {
    WATCH_INFO = 'I',
    WATCH_SCREEN = 'S',
    WATCH_TEXT = 'T',
    WATCH_SHELL = 'D',
    WATCH_KEY = 'K',
    WATCH_SHELL_DONE = 'd',
};
constexpr size_t WATCH_SCREEN_SIZE = 1 + TEXT_BYTES + 4;
constexpr int WATCH_FRAME_MS = 50;  // screens go out at most this often
constexpr size_t WATCH_MAX = 16;    // watchers at once
constexpr int WATCH_POLL_FDS = 1 + int(WATCH_MAX);

// A run directory: where, whose, and whether its group may watch there.
struct WatchDir {
    std::string path;
    uid_t uid = 0;
    gid_t gid = 0;
    bool group = false;  // group-accessible: the group's members may watch
};

// The door's directory for its socket, made when missing; false with `why`
// filled in when there is none to use or it is not to be trusted.
bool watch_dir(WatchDir* d, std::string* why);
// Every run directory a watcher looks in that exists and is trusted, in
// order; what was refused and why goes to `refused`.
std::vector<WatchDir> watch_dirs(std::vector<std::string>* refused);
// The peer of a connected socket is a member of the group.
bool watch_peer_in_group(int fd, gid_t g);
// The peer (a door, to its watcher) is one the directory trusts: its
// owner, a member of its group where the group may watch, root, or this
// user; its credentials go to `cred`.
bool watch_peer_trusted(int fd, const WatchDir& d, ucred* cred);

// The door's listening socket in `d` under `name`, or name-PID where a live
// door of this user holds that name; its path and inode go to `path` and
// `ino`. -1 with `why` said when there is none; with a socket, `why` may
// still say that the directory's group cannot watch.
int watch_listen(const WatchDir& d, const std::string& name, std::string* path, ino_t* ino, std::string* why);
// The same under the lowest nodeN that no live door of the directory holds
// (whoever's), N to `node`: linked there only if free, so that doors
// starting together each take another.
int watch_listen_node(const WatchDir& d, int* node, std::string* path, ino_t* ino, std::string* why);

// The door's side. Each is nothing when nobody watches.
// Descriptors to poll at the idle point; returns how many were added.
int watch_poll_fds(pollfd* fds, int room);
// After the poll: new watchers, keys, watchers gone.
void watch_polled(const pollfd* fds, int n);
// Keys sent since the last look, as typed sysop keys.
void watch_pump();
// The screen to the watchers, when it changed and the last went out
// WATCH_FRAME_MS ago; the milliseconds until a held-back one is due, or -1.
int watch_screen();
// Alt-D came from a watcher: its shell runs in its terminal, and this waits
// until it has ended (or the door is to end). False when Alt-D was typed
// at the door.
bool watch_run_shell();
// Console text to the watchers.
void watch_console(const char* text, size_t len);
// Removes the socket from a signal handler (a crash).
void watch_crash_cleanup();

}  // namespace linux_host
