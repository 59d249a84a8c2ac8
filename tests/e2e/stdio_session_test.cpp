// The caller on the door's standard input and output, as a BBS starts a
// stdio door: on a pseudo-terminal the test owns, or on a socket. The
// caller sees the session and nothing of the sysop's screen.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/door_process.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/tutorial_stream.h"

namespace {

const std::string bin = KELVANE_BIN;

std::string door_sys()
{
    std::string s = "COM1:\r\n2400\r\n";
    for (int line = 3; line <= 36; line++)
        s += (line == 10 ? std::string("Jane Caller") : line == 20 ? "GR" : line == 19 ? "45" : "x") + "\r\n";
    return s;
}

class Stdio : public ::testing::Test {
protected:
    TempDir dir;
    PtyPair caller;
    int slave = -1;
    termios found;  // the node's terminal as the BBS left it: cooked
    std::string received;

    void SetUp() override
    {
        dir.write("DOOR.SYS", door_sys());
        dir.write("door.cfg", "GAP\n" + dir.path() + "\nSysop Sam\nThe Board\n0\n");
        slave = open(caller.slave.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        tcgetattr(slave, &found);
        found.c_lflag |= ICANON | ECHO | ISIG;
        found.c_oflag |= OPOST | ONLCR;
        found.c_iflag |= ICRNL;
        tcsetattr(slave, TCSANOW, &found);
        tcgetattr(slave, &found);
    }
    void TearDown() override { close(slave); }

    // The door with its standard input and output on the caller's terminal;
    // a terminal that ncurses would paint, were the door to take it.
    DoorProcess start()
    {
        return DoorProcess({bin, "door.cfg"}, dir.path(), {{"KELVANE_COM1", "stdio"}, {"TERM", "xterm-256color"}},
                           {{STDIN_FILENO, slave}, {STDOUT_FILENO, slave}});
    }
    void until(const std::string& text)
    {
        received += caller.read_for(10, text);
        ASSERT_NE(received.find(text), std::string::npos) << "waited for " << text;
    }
};

TEST_F(Stdio, TheWholeTutorialAndNothingElse)
{
    DoorProcess door = start();
    until("Press any key to Continue...");
    EXPECT_EQ(received, stream_banner(true) + stream_help1("Sysop Sam", true) +
                            "\x1b[0;1;37;40mPress any key to Continue...")
        << "the caller's terminal gets the caller's bytes only";
    termios during;
    tcgetattr(slave, &during);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO)) << "raw while the door has it";
    EXPECT_FALSE(during.c_oflag & OPOST);

    caller.write_all("x");
    until("I hope you enjoyed this little tutorial!\n\r\n\r\x1b[0;1;37;40mPress any key to Continue...");
    caller.write_all("\r");
    until("\x1b[0;37;40m");
    EXPECT_EQ(door.wait(), 0) << door.console();
    received += caller.read_for(0.2);
    EXPECT_EQ(received, stream_banner(true) + stream_help1("Sysop Sam", true) + stream_continue(true) +
                            stream_help2(true) + stream_continue(true) + stream_closing(true));
    termios after;
    tcgetattr(slave, &after);
    EXPECT_EQ(after.c_iflag, found.c_iflag) << "given back as found";
    EXPECT_EQ(after.c_oflag, found.c_oflag);
    EXPECT_EQ(after.c_lflag, found.c_lflag);
    EXPECT_EQ(after.c_cflag, found.c_cflag);
}

TEST_F(Stdio, CallerHangingUpEndsTheDoor)
{
    DoorProcess door = start();
    until("Press any key to Continue...");
    caller.hang_up();
    EXPECT_EQ(door.wait(), 0) << "carrier lost";
}

// A BBS that hangs up a stdio door's caller signals the door: that is
// carrier lost, and what the door says of it goes to the console, never to
// the caller's line.
TEST_F(Stdio, HangUpSignalIsCarrierLossToldOnStandardError)
{
    DoorProcess door = start();
    until("Press any key to Continue...");
    ASSERT_EQ(kill(door.pid(), SIGHUP), 0);
    EXPECT_EQ(door.wait(), 0) << door.console();
    EXPECT_NE(door.console().find("Carrier Lost!!!!!"), std::string::npos) << door.console();
    received += caller.read_for(0.5);
    EXPECT_EQ(received.find("Carrier Lost"), std::string::npos) << "console text on the caller's line";
    EXPECT_EQ(received.find("session ended"), std::string::npos) << "console text on the caller's line";
}

// inetd's way: one connected socket on both.
TEST_F(Stdio, ASocketOnBoth)
{
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    DoorProcess door({bin, "door.cfg"}, dir.path(), {{"KELVANE_COM1", "stdio"}},
                     {{STDIN_FILENO, sv[1]}, {STDOUT_FILENO, sv[1]}});
    close(sv[1]);
    std::string got;
    while (got.find("Press any key to Continue...") == std::string::npos) {
        char buf[4096];
        const ssize_t n = recv(sv[0], buf, sizeof buf, 0);
        ASSERT_GT(n, 0) << got;
        got.append(buf, size_t(n));
    }
    EXPECT_EQ(got, stream_banner(true) + stream_help1("Sysop Sam", true) + "\x1b[0;1;37;40mPress any key to Continue...");
    close(sv[0]);
    EXPECT_EQ(door.wait(), 0);
}

// A pipe on one side and the sysop's terminal on the other is no line:
// the terminal is never taken for the caller's.
TEST_F(Stdio, APipeAndATerminalAreRefused)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    PtyPair sysops;
    const int terminal = open(sysops.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    DoorProcess door({bin, "door.cfg"}, dir.path(), {{"KELVANE_COM1", "stdio"}},
                     {{STDIN_FILENO, p[0]}, {STDOUT_FILENO, terminal}, {STDERR_FILENO, terminal}});
    close(p[0]);
    close(terminal);
    EXPECT_EQ(door.wait(), 1);
    const std::string told = sysops.read_for(1, "\a\a\n");
    EXPECT_EQ(told, "\u25a0 ERROR: Unable to open standard input and output for COM1: standard output is a "
                    "terminal (a line is one terminal or socket on both, or a pipe or socket each)!\a\a\n");
    close(p[1]);
}

// A launcher that spawns the door with a pipe each way.
class TwoPipes : public Stdio {
protected:
    int to_door = -1, from_door = -1;
    std::string got;

    DoorProcess start_piped()
    {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            abort();
        DoorProcess door({bin, "door.cfg"}, dir.path(), {{"KELVANE_COM1", "stdio"}, {"TERM", "xterm-256color"}},
                         {{STDIN_FILENO, in[0]}, {STDOUT_FILENO, out[1]}});
        close(in[0]);
        close(out[1]);
        to_door = in[1];
        from_door = out[0];
        return door;
    }
    void TearDown() override
    {
        if (to_door >= 0)
            close(to_door);
        if (from_door >= 0)
            close(from_door);
        Stdio::TearDown();
    }
    // What the door wrote, until `text` or its end.
    void read_until(const std::string& text)
    {
        if (got.find(text) == std::string::npos)
            got += read_fd_for(from_door, 10, text);
        ASSERT_NE(got.find(text), std::string::npos) << "waited for " << text;
    }
    void send(const char* keys) { ASSERT_EQ(write(to_door, keys, strlen(keys)), ssize_t(strlen(keys))); }
};

TEST_F(TwoPipes, TheWholeTutorial)
{
    DoorProcess door = start_piped();
    read_until("Press any key to Continue...");
    send("x");
    read_until("I hope you enjoyed this little tutorial!\n\r\n\r\x1b[0;1;37;40mPress any key to Continue...");
    send("\r");
    EXPECT_EQ(door.wait(), 0) << door.console();
    read_until("\x1b[0;37;40m");
    char rest[64];
    EXPECT_EQ(read(from_door, rest, sizeof rest), 0) << "the door's output ends with it";
    EXPECT_EQ(got, stream_banner(true) + stream_help1("Sysop Sam", true) + stream_continue(true) +
                       stream_help2(true) + stream_continue(true) + stream_closing(true));
    EXPECT_EQ(door.console().find("Carrier Lost"), std::string::npos) << door.console();
}

// The far side's end of either pipe is the caller's hang-up: the door
// ends at once through its exit, and a broken pipe does not kill it.
class PipeClosed : public TwoPipes, public ::testing::WithParamInterface<bool> {};

TEST_P(PipeClosed, IsCarrierLost)
{
    const bool input = GetParam();
    DoorProcess door = start_piped();
    read_until("Press any key to Continue...");
    close(input ? to_door : from_door);
    (input ? to_door : from_door) = -1;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(door.wait(), 0) << door.console();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    const std::string console = door.console();
    EXPECT_NE(console.find("Carrier Lost!!!!!"), std::string::npos) << console;
    EXPECT_NE(console.find("session ended: carrier lost (exit code 0)"), std::string::npos) << console;
}

INSTANTIATE_TEST_SUITE_P(Cases, PipeClosed, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "input" : "output"); });

}  // namespace
