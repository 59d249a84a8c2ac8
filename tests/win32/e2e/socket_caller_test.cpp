// kelvane.exe as a Windows BBS starts it for a caller on a socket: this
// test is the BBS (it makes a loopback connection, lets the door inherit
// its end and names the handle in DOOR32.SYS, or in KELVANE_COM1) and the
// caller (it reads the other end and types).
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/tutorial_stream.h"
#include "tests/win32/e2e/door_launch.h"
#include "tests/win32/socket_pair.h"

namespace {

using namespace std::string_literals;  // the telnet cases hold NULs

class SocketCaller : public DoorCall {
protected:
    SOCKET caller = INVALID_SOCKET;
    SOCKET door_socket = INVALID_SOCKET;  // the BBS's end, until the door has it

    void TearDown() override
    {
        DoorCall::TearDown();
        if (caller != INVALID_SOCKET)
            closesocket(caller);
        close_door_end();
    }

    // The door in `dir` on the GAP drop file `drop`, with KELVANE_COM1 set
    // to `com1`; when that is empty, to the socket the door inherits.
    void start(const std::string& drop, const std::string& com1 = "")
    {
        config("GAP");
        dir.write("DOOR.SYS", drop);
        if (!com1.empty()) {
            launch(com1);
            return;
        }
        const std::string handle = door_end();
        launch("socket:" + handle);
        close_door_end();
    }

    // The door on DOOR32.SYS, as a telnet caller's: the handle is the
    // inherited socket's unless `handle` names another.
    void start_door32(int comm = 2, const std::string& handle = "")
    {
        config("DOOR32");
        dir.write("DOOR32.SYS", door32_sys(comm, handle.empty() ? door_end() : handle));
        offer = comm == 2 ? telnet_offer_stream : "";
        launch("");
        close_door_end();
    }

    // The BBS's end of a new connection, inheritable, by its number.
    std::string door_end()
    {
        EXPECT_TRUE(loopback_pair(&door_socket, &caller));
        SetHandleInformation(reinterpret_cast<HANDLE>(door_socket), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        return handle_number(door_socket);
    }

    // The door's end is its own now: its closing is the caller's hang-up.
    void close_door_end()
    {
        if (door_socket != INVALID_SOCKET)
            closesocket(door_socket);
        door_socket = INVALID_SOCKET;
    }

    int receive(char* buf, size_t n, DWORD ms) override
    {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(caller, &readable);
        timeval tv = {long(ms / 1000), long(ms % 1000 * 1000)};
        if (select(0, &readable, nullptr, nullptr, &tv) <= 0)
            return 0;
        const int got = recv(caller, buf, int(n), 0);
        return got > 0 ? got : -1;
    }

    bool send_bytes(const std::string& bytes) override
    {
        return send(caller, bytes.data(), int(bytes.size()), 0) == int(bytes.size());
    }

    // Everything the caller gets until the door closes the line.
    void rest_of_line() override
    {
        char buf[4096];
        int n;
        while ((n = receive(buf, sizeof buf, WAIT_MS)) > 0)
            received.append(buf, size_t(n));
    }

    // The caller hangs up: the door ends as on carrier loss.
    void hang_up_and_expect_carrier_lost()
    {
        closesocket(caller);
        caller = INVALID_SOCKET;
        std::string said;
        EXPECT_EQ(ended(&said), 0);
        EXPECT_EQ(said, "\nCarrier Lost!!!!!\n\a\aKelvane: Jane Caller's session ended: carrier lost (exit code 0)\n");
    }
};

TEST_F(SocketCaller, TheWholeTutorial)
{
    start_door32();
    whole_tutorial();
}

// The door's offer goes first; the caller's refusal of it and its
// agreement get no answer, and a telnet caller's 0xFF and Enter are one
// key each.
TEST_F(SocketCaller, TelnetCallerOnDoor32)
{
    start_door32();
    until("Press any key to Continue...");
    type("\xff\xfe\x01\xff\xfd\x03\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s);  // DONT ECHO, DO SGA, a window size
    type("\xff\xff");
    until("I hope you enjoyed");
    until("Press any key to Continue...");
    type("\r\0"s);
    std::string said;
    EXPECT_EQ(ended(&said), 0);
    rest_of_line();
    EXPECT_EQ(said, "Kelvane: Jane Caller's session ended: the end of the tutorial (exit code 0)\n");
    // DONT ECHO refuses what the door offered and DO SGA agrees to it:
    // neither wants an answer.
    EXPECT_EQ(received, telnet_offer_stream + stream_banner(true) + stream_help1("Sysop Sam", true) + stream_continue(true) +
                            stream_help2(true) + stream_continue(true) + stream_closing(true))
        << "nothing else of the protocol's";
}

TEST_F(SocketCaller, EveryByteOfTheCallerReachesThePrompt)
{
    start(door_sys("COM1:", "38400"));
    until("Press any key to Continue...");
    type("\xff");  // not a telnet command: a socket named so passes bytes as they are
    until("I hope you enjoyed");
    until("Press any key to Continue...");
    type(std::string(1, '\0'));
    std::string said;
    EXPECT_EQ(ended(&said), 0);
    rest_of_line();
    EXPECT_NE(received.find(stream_closing(true)), std::string::npos);
}

TEST_F(SocketCaller, HangingUpEndsTheDoor)
{
    start(door_sys("COM1:", "38400"));
    until("Press any key to Continue...");
    hang_up_and_expect_carrier_lost();
}

// Wherever the door waits then (for the RIPscrip answer, for an XON),
// the hang-up ends it.
TEST_F(SocketCaller, HangingUpAfterXoff)
{
    start(door_sys("COM1:", "38400"));
    until("\x1b[!");
    type("\x13");
    hang_up_and_expect_carrier_lost();
}

// The caller's terminal as the sysop names it, as on Linux: the variable
// holds while the door starts.
struct Variable {
    const char* name;
    const char* value;
    Variable(const char* n, const char* v) : name(n), value(v) { SetEnvironmentVariableA(n, v); }
    Variable(const Variable&) = delete;
    ~Variable() { SetEnvironmentVariableA(name, nullptr); }
};

// A screen file in CP437 reaches a UTF-8 caller in UTF-8, and a clear
// homes the cursor for an xterm.
struct Terminal {
    const char* name;
    const char* var;
    const char* value;
    const char* expected;  // on the line
};
class SocketCallerTerminal : public SocketCaller, public ::testing::WithParamInterface<Terminal> {};

TEST_P(SocketCallerTerminal, ChangesTheStream)
{
    const Terminal& t = GetParam();
    dir.write("help1.ans", "\xc9\xcd\xbb box\n");
    {
        Variable v(t.var, t.value);
        start(door_sys("COM1:", "38400"));
    }
    until("Press any key to Continue...");
    EXPECT_NE(received.find(t.expected), std::string::npos) << received;
    hang_up_and_expect_carrier_lost();
}

INSTANTIATE_TEST_SUITE_P(Cases, SocketCallerTerminal, ::testing::Values(
    Terminal{"cp437", "KELVANE_CHARSET", "CP437", "\xc9\xcd\xbb box"},
    Terminal{"utf8", "KELVANE_CHARSET", "UTF-8", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 box"},
    Terminal{"xterm", "KELVANE_TERM", "xterm", "\x1b[2J\x1b[H"}),
    [](const auto& info) { return std::string(info.param.name); });

// A word neither variable knows ends start-up, with what is wrong.
class SocketCallerBadTerminal : public SocketCaller, public ::testing::WithParamInterface<Terminal> {};

TEST_P(SocketCallerBadTerminal, IsRefusedAtStartUp)
{
    const Terminal& t = GetParam();
    {
        Variable v(t.var, t.value);
        start(door_sys("COM1:", "38400"));
    }
    std::string said;
    EXPECT_EQ(ended(&said), 1);
    EXPECT_NE(said.find(t.expected), std::string::npos) << said;
    EXPECT_EQ(received, "") << "nothing reached the caller";
}

INSTANTIATE_TEST_SUITE_P(Cases, SocketCallerBadTerminal, ::testing::Values(
    Terminal{"charset", "KELVANE_CHARSET", "latin1", "KELVANE_CHARSET=latin1 is not cp437, utf-8 or auto"},
    Terminal{"term", "KELVANE_TERM", "vt52", "KELVANE_TERM=vt52 is not ansi-bbs, xterm or auto"}),
    [](const auto& info) { return std::string(info.param.name); });

// --help names the lines Windows has, and nothing of Linux's.
TEST_F(SocketCaller, HelpNamesWindowsLines)
{
    launch("", "--help");
    std::string said;
    EXPECT_EQ(ended(&said), 0);
    for (const char* has :
         {"Usage: kelvane [OPTION]... CONFIG-FILE", "--line LINK", "KELVANE_CHARSET", "COMn", "socket:N", "telnet:N", "comm:N"})
        EXPECT_NE(said.find(has), std::string::npos) << has << " in:\n" << said;
    for (const char* hasnt : {"--watch", "/dev/ttyS", "stdio", "fd:N", "tcp:", "--console", "KELVANE_CONSOLE", "--run-dir",
                              "KELVANE_RUN_DIR", "kelvane(1)"})
        EXPECT_EQ(said.find(hasnt), std::string::npos) << hasnt << " in:\n" << said;
}

// A line that cannot be used ends start-up, before anything is sent, with
// the line and the reason.
struct Refusal {
    const char* name;
    int comm;           // DOOR32.SYS's comm type; 0: DOOR.SYS with KELVANE_COM1
    const char* line;   // KELVANE_COM1 or the handle; "file": an inherited file's handle
    const char* message;
};
class SocketCallerRefused : public SocketCaller, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SocketCallerRefused, WithTheReason)
{
    const Refusal& c = GetParam();
    std::string line = c.line, message = c.message;
    HANDLE file = nullptr;
    if (line == "file") {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        file = CreateFileA(dir.write("log.txt", "the BBS's log\r\n").c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit, OPEN_EXISTING, 0, nullptr);
        line = std::to_string(reinterpret_cast<uintptr_t>(file));
        message.replace(message.find("{}"), 2, line);
        if (!c.comm)
            line = "socket:" + line;
    }
    if (c.comm)
        start_door32(c.comm, line);
    else
        start(door_sys("COM1:", "38400"), line);
    if (file)
        CloseHandle(file);
    std::string said;
    EXPECT_EQ(ended(&said), 1);
    EXPECT_EQ(said, message);
}

INSTANTIATE_TEST_SUITE_P(Cases, SocketCallerRefused, ::testing::Values(
    Refusal{"not_a_socket", 0, "file",
            "\xe2\x96\xa0 ERROR: Unable to open socket {} for COM1: not a socket!\a\a\n"},
    Refusal{"no_such_handle", 0, "socket:987652",
            "\xe2\x96\xa0 ERROR: Unable to open socket 987652 for COM1: no such handle; the BBS must let the door "
            "inherit it!\a\a\n"},
    Refusal{"minus_one", 0, "socket:-1",
            "\xe2\x96\xa0 ERROR: Unable to open socket -1 for COM1: not a handle's number!\a\a\n"},
    Refusal{"no_such_port", 0, "COM199",
            "\xe2\x96\xa0 ERROR: Unable to open port COM199 for COM1: no such port!\a\a\n"},
    Refusal{"door32_not_a_socket", 2, "file",
            "\xe2\x96\xa0 ERROR: Unable to open comm handle {} for COM1: not a socket (set KELVANE_COM1 to say "
            "where the caller is)!\a\a\n"},
    Refusal{"door32_minus_one", 2, "-1",
            "\xe2\x96\xa0 ERROR: Unable to open comm handle -1 for COM1: not a handle's number (set KELVANE_COM1 "
            "to say where the caller is)!\a\a\n"},
    Refusal{"door32_serial_not_a_port", 1, "file",
            "\xe2\x96\xa0 ERROR: Unable to open comm handle {} for COM1: not a serial port (set KELVANE_COM1 to "
            "say where the caller is)!\a\a\n"},
    Refusal{"door32_serial_no_such_handle", 1, "987652",
            "\xe2\x96\xa0 ERROR: Unable to open comm handle 987652 for COM1: no such handle; the BBS must let the "
            "door inherit it (set KELVANE_COM1 to say where the caller is)!\a\a\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
