// kelvane.exe as a Windows BBS starts it, for the end-to-end tests: the
// test is the BBS (it writes the drop file and starts the door) and the
// caller at the other end of the line (a fixture of its own says which
// line that is). The door runs without a console, as a BBS's service would
// start it: what it says on the console comes back on its standard output.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/files.h"

constexpr DWORD WAIT_MS = 15000;

// A DOOR.SYS for Jane Caller with 45 minutes left.
std::string door_sys(const std::string& port, const std::string& speed);
// A DOOR32.SYS for the same caller, on the comm handle `handle` of type
// `comm` (1 serial, 2 telnet).
std::string door32_sys(int comm, const std::string& handle);

class DoorCall : public ::testing::Test {
protected:
    TempDir dir;
    HANDLE door = nullptr;
    HANDLE console = nullptr;  // the door's standard output and error
    std::string received;
    std::string offer;  // what the line gets before the tutorial: a telnet line's offer
    size_t matched = 0;  // the end of the text `until` last found

    void TearDown() override;

    // door.cfg for the drop file of `drop_type` in `dir`.
    void config(const std::string& drop_type);
    // The door in `dir` with `args`, KELVANE_COM1 set to `com1` (unset
    // when it is empty); it inherits what is inheritable.
    void launch(const std::string& com1, const std::string& args = "door.cfg");
    // Reads the line until `text` has arrived after what was found last
    // (or fifteen seconds pass without it).
    void until(const std::string& text);
    void type(const std::string& keys);
    // The door's exit code, once it has ended, and what it said.
    int ended(std::string* said);
    // The caller goes through the whole tutorial, an ANSI caller's, byte
    // for byte, and the door ends as it ends; `at_first_prompt` runs while
    // the door waits there.
    void whole_tutorial(const std::function<void()>& at_first_prompt = {});

    // The caller's end of the line: bytes from the door, 0 when none came
    // within `ms`, -1 when the line is gone.
    virtual int receive(char* buf, size_t n, DWORD ms) = 0;
    virtual bool send_bytes(const std::string& bytes) = 0;
    // Reads what the door still sends once it has ended.
    virtual void rest_of_line() = 0;
};
