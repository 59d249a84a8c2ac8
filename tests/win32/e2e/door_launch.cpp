/*
 * Plays the BBS and the caller around a real door process. A test writes the configuration and
 * drop file, launches the door with its output on a pipe, then alternates between waiting for text
 * and typing keys. Everything the line delivers piles up in one string, which the waits search
 * from a moving mark and the tutorial check compares whole. The door's console text is collected
 * only after it has exited.
 */
#include "tests/win32/e2e/door_launch.h"

#include "tests/support/tutorial_stream.h"

namespace {

std::string next_to_this_program(const char* name)
{
    char exe[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string dir(exe, n);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which leaves the bare
    // name.
    return dir.substr(0, dir.find_last_of("\\/") + 1) + name;
}

}  // namespace

std::string door_sys(const std::string& port, const std::string& speed)
{
    std::string s = port + "\r\n" + speed + "\r\n";
    for (int line = 3; line <= 36; line++)
        s += line == 10 ? "Jane Caller\r\n" : line == 20 ? "GR\r\n" : line == 19 ? "45\r\n" : "x\r\n";
    return s;
}

std::string door32_sys(int comm, const std::string& handle)
{
    return std::to_string(comm) + "\r\n" + handle + "\r\n38400\r\nA BBS 1.0\r\n7\r\nJane Caller\r\nJaneC\r\n"
           "77\r\n45\r\n1\r\n3\r\n";
}

void DoorCall::TearDown()
{
    // A zero wait only asks whether the door still runs, as it does when a test stopped early.
    if (door && WaitForSingleObject(door, 0) == WAIT_TIMEOUT)
        TerminateProcess(door, 99);
    if (door)
        CloseHandle(door);
    if (console)
        CloseHandle(console);
}

void DoorCall::config(const std::string& drop_type)
{
    dir.write("door.cfg", drop_type + "\r\n" + dir.path() + "\r\nSysop Sam\r\nThe Kelvane Demo Board\r\n0\r\n");
}

void DoorCall::launch(const std::string& com1, const std::string& args)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE write_end;
    ASSERT_TRUE(CreatePipe(&console, &write_end, &inherit, 0));
    // The pipe was made with both ends inheritable; the door should get only the writing one.
    SetHandleInformation(console, HANDLE_FLAG_INHERIT, 0);
    const HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = si.hStdError = write_end;
    const std::string exe = next_to_this_program("kelvane.exe");
    std::string command = "\"" + exe + "\" " + args;
    // A null value removes the variable, so the door can't pick up one left in the test's own
    // environment.
    SetEnvironmentVariableA("KELVANE_COM1", com1.empty() ? nullptr : com1.c_str());
    PROCESS_INFORMATION pi;
    BOOL started = FALSE;
    for (int tries = 0; !started && tries < 10; tries++) {  // wine's occasional internal error (1359)
        started = CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 dir.path().c_str(), &si, &pi);
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR)
            break;
        if (!started)
            Sleep(200);
    }
    SetEnvironmentVariableA("KELVANE_COM1", nullptr);
    // While this copy stays open the pipe never reports its end, and the read loop in ended()
    // would hang after the door has exited.
    CloseHandle(write_end);
    CloseHandle(nul);
    ASSERT_TRUE(started) << exe << ": error " << GetLastError();
    CloseHandle(pi.hThread);
    door = pi.hProcess;
}

void DoorCall::until(const std::string& text)
{
    const ULONGLONG deadline = GetTickCount64() + WAIT_MS;
    for (;;) {
        // Searching from the mark keeps the second wait for the same prompt from matching the
        // first one. Text split over two reads is still found, since earlier bytes are kept.
        const size_t at = received.find(text, matched);
        if (at != std::string::npos) {
            matched = at + text.size();
            return;
        }
        const ULONGLONG now = GetTickCount64();
        ASSERT_LT(now, deadline) << "no \"" << text << "\" in:\n" << received;
        char buf[4096];
        const int n = receive(buf, sizeof buf, DWORD(deadline - now));
        ASSERT_GE(n, 0) << "the door hung up; it sent:\n" << received;
        received.append(buf, size_t(n));
    }
}

void DoorCall::type(const std::string& keys) { ASSERT_TRUE(send_bytes(keys)) << "the line took no keys"; }

int DoorCall::ended(std::string* said)
{
    if (WaitForSingleObject(door, WAIT_MS) != WAIT_OBJECT_0)
        return -1;
    char buf[4096];
    DWORD n;
    // Once the pipe is drained and its writers are gone, ReadFile fails and ends the loop.
    while (ReadFile(console, buf, sizeof buf, &n, nullptr) && n)
        said->append(buf, n);
    DWORD code = 0;
    GetExitCodeProcess(door, &code);
    return int(code);
}

void DoorCall::whole_tutorial(const std::function<void()>& at_first_prompt)
{
    until("\x1b[!");
    until("Press any key to Continue...");
    EXPECT_EQ(received, offer + stream_banner(true) + stream_help1("Sysop Sam", true) +
                            "\x1b[0;1;37;40mPress any key to Continue...");
    if (at_first_prompt)
        at_first_prompt();
    type("x");
    until("I hope you enjoyed this little tutorial!\n\r\n\r\x1b[0;1;37;40mPress any key to Continue...");
    type("\r");
    std::string said;
    EXPECT_EQ(ended(&said), 0);
    // ended() reads the console pipe, not the line, so the closing bytes must be fetched before
    // the comparison.
    rest_of_line();
    EXPECT_EQ(received, offer + stream_banner(true) + stream_help1("Sysop Sam", true) + stream_continue(true) +
                            stream_help2(true) + stream_continue(true) + stream_closing(true));
    EXPECT_EQ(said, "Kelvane: Jane Caller's session ended: the end of the tutorial (exit code 0)\n");
}
