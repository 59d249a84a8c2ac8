// A remote caller on a pseudo-terminal and the sysop's screen in tmux: the
// real door between them, the caller's screen rendered by a real terminal
// emulator for comparison with the sysop's.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/door_run.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/tmux.h"

using Cells = std::vector<std::vector<TermCell>>;

// Two screens, read until they agree (or two seconds pass), are the same in
// their first `rows` rows: every character, and the colours wherever
// something is written (tmux does not keep the colour of erased cells).
void expect_same_screen(const std::function<Cells()>& first, const std::function<Cells()>& second, int rows,
                        const char* where);

class RemoteCaller : public ::testing::Test {
protected:
    TempDir dir;
    PtyPair caller;
    std::unique_ptr<Tmux> sysop;
    std::string received;
    size_t matched = 0;  // the end of the text `until` last found
    // The caller's terminal speaks UTF-8 and clears as xterm does
    // (KELVANE_CHARSET=utf-8 KELVANE_TERM=xterm): its bytes are rendered as
    // they came.
    bool utf8_xterm = false;
    // The caller's terminal does not wrap at column 80.
    bool wrap_off = false;
    // The caller's terminal's rows: the door's window, or a real
    // terminal's 24 or 25.
    int caller_rows = 23;

    // The door on the GAP drop file `drop`, in `dir`; `env` goes before the
    // command (variables for the door), `args` after it, and the door runs
    // under `wrapper` (another user, a variable taken away). Afterwards the
    // terminal shows "TTY-RESTORED" when it came back in the modes it had,
    // then "EXIT=" and the exit code.
    void start(const std::string& drop, const std::string& locked = "0", const std::string& device = "",
               const std::string& env = "", const std::string& args = "door.cfg", const std::string& wrapper = "");
    // Reads the line until `text` has arrived after what was found last
    // (or fifteen seconds pass without it).
    void until(const std::string& text);
    // The caller's screen after `bytes` (all received so far when empty),
    // rendered by a real terminal emulator: `caller_rows` rows of 80 cells,
    // and the cursor (1-based).
    std::vector<std::vector<TermCell>> caller_screen(const std::string& bytes = "", int* row = nullptr,
                                                     int* col = nullptr);
    // Rows 1-23: the same characters everywhere, the same colours wherever
    // something is written (tmux does not keep the colour of erased cells);
    // a taller caller's rows below them blank.
    void expect_sysop_sees_what_caller_sees(const char* where);
};
