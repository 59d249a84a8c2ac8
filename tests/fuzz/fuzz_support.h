// What every fuzz target shares: a PC just switched on, door code that ends
// the program brought back to the target, and a directory for its files.
#pragma once
#include <cstddef>
#include <string>

#include "tests/support/sim_reset.h"

// Runs body; door code that calls exit comes back here instead of ending the
// fuzzer. Returns the exit code, or -1 when body returned.
int fuzz_run(void (*body)());

// A directory of its own for the target's files; write returns the path.
// The file's last byte may also choose a fault that reading it meets.
const std::string& fuzz_dir();
std::string fuzz_write(const std::string& name, const unsigned char* data, size_t size);

// Stops the target with a message when cond is false.
void fuzz_check(bool cond, const char* what);
