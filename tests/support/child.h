// Runs door code that ends the program in a child process, and brings back
// what it left: exit code, console text, bytes sent to the caller, screen.
#pragma once
#include <functional>
#include <string>

struct ChildResult {
    int exit_code = -1;   // -1: killed by a signal
    bool returned = false;  // the code came back instead of ending the program
    std::string console;
    std::string notes;    // the sysop's lines after console messages (sim_notes)
    std::string sent;     // bytes the UART of COM1 transmitted
    std::string screen;   // the text buffer (TEXT_BYTES) at the end
    int row = 0, col = 0; // the cursor at the end
    long ended_ms = -1;   // the virtual time at the end
};

ChildResult run_child(const std::function<void()>& body);

// Windows cannot fork: there the child is the test program run again for
// the one test (with KELVANE_TEST_CHILD set), replaying the results of the
// test's earlier run_child calls up to the one it is for. Its temporary
// directories are the parent's, in the order the parent made them: a
// TempDir takes child_temp_dir() (empty: make a new one, and tell
// child_temp_dir_made).
#ifdef _WIN32
std::string child_temp_dir();
void child_temp_dir_made(const std::string& path);
#else
inline std::string child_temp_dir() { return ""; }
inline void child_temp_dir_made(const std::string&) {}
#endif
