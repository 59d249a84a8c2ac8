// Runs door code that ends the program in a child process, and brings back
// what it left: exit code, console text, bytes sent to the caller, screen.
#pragma once
#include <functional>
#include <string>

struct ChildResult {
    int exit_code = -1;   // -1: killed by a signal
    bool returned = false;  // the code came back instead of ending the program
    std::string console;
    std::string sent;     // bytes the UART of COM1 transmitted
    std::string screen;   // the 4000-byte text buffer at the end
    int row = 0, col = 0; // the cursor at the end
};

ChildResult run_child(const std::function<void()>& body);
