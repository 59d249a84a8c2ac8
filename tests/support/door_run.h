// The real binary in a tmux pane, as the sysop's terminal, with the caller
// of a remote session on a pseudo-terminal and the door's process at hand
// for signals and /proc.
#pragma once
#include <memory>
#include <string>
#include <sys/types.h>

#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/tmux.h"

// A DOOR.SYS for Jane Caller with `minutes` left, on `node`.
std::string door_sys(const std::string& port, const std::string& speed, const std::string& graphics = "GR",
                     const std::string& minutes = "45", const std::string& node = "x");

struct DoorRun {
    explicit DoorRun(const std::string& binary) : bin(binary) {}
    std::string bin;
    TempDir dir;  // door.cfg here, the drop file in Node1
    PtyPair caller;
    std::unique_ptr<Tmux> sysop;
    std::string received;  // what the caller has read so far

    // `kelvane <args>` in `dir`, after `shell` (`trap '' HUP`, variables).
    // The pane then says TTY-RESTORED when `stty -a` is as before, and
    // EXIT=<code>.
    void start(const std::string& args, const std::string& shell = "", const std::string& term = "tmux-256color",
               int cols = 80, int rows = 25);
    // A remote session on COM1 for the caller, with this DOOR.SYS.
    void start_remote(const std::string& drop, const std::string& shell = "",
                      const std::string& term = "tmux-256color");
    // Reads the line until `text` has arrived (true) or `seconds` pass.
    bool until(const std::string& text, double seconds = 10);
    pid_t pid();  // the door's process
    bool running();  // neither gone nor a zombie
    // The door's processor time so far, in clock ticks.
    long cpu_ticks();
    // The pane's output once the door has ended (scrolled-off lines too).
    std::string ended_text();
};
