// run_child on Windows (tests/win32/child.cpp): what the parent and the
// re-run child share besides the results, kept apart from the simulated
// PC so that every test program can make temporary directories.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace child_dirs {
// Set in the child: "<number of the call> <scratch directory>". tests/guard
// knows the name too.
constexpr char VAR[] = "KELVANE_TEST_CHILD";

// The full name of the current test, empty outside one.
std::string current_test();
// The scratch directory the parent gave; empty in the parent.
const std::string& scratch();
// The temporary directories the current test has made so far (the parent).
const std::vector<std::string>& made();

// Length-prefixed text in the scratch files.
void put(std::ostream& o, const std::string& s);
bool get(std::istream& in, std::string* s);
}  // namespace child_dirs
