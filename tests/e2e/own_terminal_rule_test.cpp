// The door's own terminal is the caller's by any of its names and however
// little of the door is on it: its standard error alone, or only its
// controlling terminal. And a line that only looks alike (a socket to the
// same peer, an unrelated Unix socket) is the caller's only when it is.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/door_run.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/tutorial_stream.h"

namespace {

const std::string bin = KELVANE_BIN;
const std::string PROMPT = "Press any key to Continue...";
const std::string LAST_PROMPT = "I hope you enjoyed this little tutorial!\n\r\n\r\x1b[0;1;37;40m" + PROMPT;

std::string whole_tutorial()
{
    return stream_banner(true) + stream_help1("Sysop Sam", true) + stream_continue(true) + stream_help2(true) +
           stream_continue(true) + stream_closing(true);
}

// The caller's end of a line: a terminal's master or a socket.
struct CallerEnd {
    int fd;
    std::string got;
    void until(const std::string& text)
    {
        if (got.find(text) == std::string::npos)
            got += read_fd_for(fd, 10, text);
        ASSERT_NE(got.find(text), std::string::npos) << "waited for " << text << " in " << got;
    }
    void send_key() { ASSERT_EQ(write(fd, "x", 1), 1); }
    // The tutorial to its end, a key at each prompt; the door ends with 0
    // and the caller has had the tutorial's bytes and nothing else.
    void whole(DoorProcess& door)
    {
        until(PROMPT);
        send_key();
        until(LAST_PROMPT);
        send_key();
        until(stream_closing(true));
        EXPECT_EQ(door.wait(), 0) << door.console();
        got += read_fd_for(fd, 0.3);
        EXPECT_EQ(got, whole_tutorial()) << "the caller gets the caller's bytes only";
    }
};

class OwnTerminalRule : public ::testing::Test {
protected:
    TempDir dir;
    PtyPair line;
    int slave = -1;
    std::string log;

    void SetUp() override
    {
        dir.write("door.cfg", "GAP\n" + dir.path() + "\nSysop Sam\nThe Board\n0\n");
        slave = open(line.slave.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        log = dir.path() + "/kelvane.log";
    }
    void TearDown() override { close(slave); }

    // What the log holds, without the stamps.
    std::vector<std::string> logged()
    {
        std::vector<std::string> lines;
        const std::string text = dir.read("kelvane.log");
        for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
            const std::string l = text.substr(at, nl - at);
            lines.push_back(l.substr(l.find(": ") + 2));
        }
        return lines;
    }
};

const std::string ENDED = "Kelvane: Jane Caller's session ended: the end of the tutorial (exit code 0)";

// Standard input and output elsewhere, no controlling terminal: standard
// error alone makes the terminal the door's own. Named, it is the caller's
// line even for a drop file that says local, and console text stays off it
// (in the log, not on standard output either: the door's terminal is the
// caller's).
TEST_F(OwnTerminalRule, StandardErrorAloneIsTheDoorsOwn)
{
    for (const std::string port : {"COM0:", "COM1:"}) {
        SCOPED_TRACE(port);
        unlink(log.c_str());
        dir.write("DOOR.SYS", door_sys(port, "2400"));
        DoorProcess door({bin, "door.cfg"}, dir.path(), {{"KELVANE_COM1", line.slave}, {"KELVANE_LOG", log}},
                         {{STDERR_FILENO, slave}});
        CallerEnd caller{line.master, ""};
        caller.whole(door);
        EXPECT_EQ(door.console().find("session ended"), std::string::npos) << door.console();
        const std::vector<std::string> got = logged();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back(), ENDED) << dir.read("kelvane.log");
    }
}

// The door's controlling terminal, with every standard descriptor
// elsewhere, named as /dev/tty or by its path: the caller's line, even for
// a drop file that says local, and the caller's hang-up is carrier loss.
TEST_F(OwnTerminalRule, ControllingTerminalNamedWhileStdioIsElsewhere)
{
    for (const bool by_path : {false, true}) {
        for (const std::string port : {"COM0:", "COM1:"}) {
            PtyPair fresh;  // a session leader's terminal: one per door
            const std::string named = by_path ? fresh.slave : "/dev/tty";
            SCOPED_TRACE(named + " " + port);
            const int fd = open(fresh.slave.c_str(), O_RDWR | O_NOCTTY);
            ASSERT_GE(fd, 0);
            unlink(log.c_str());
            dir.write("DOOR.SYS", door_sys(port, "2400"));
            DoorProcess door({bin, "door.cfg"}, dir.path(), {{"KELVANE_COM1", named}, {"KELVANE_LOG", log}},
                             {{3, fd}}, 3);
            CallerEnd caller{fresh.master, ""};  // `fd` kept open: no hang-up before the door opens the line
            if (port == "COM0:") {
                caller.whole(door);
                close(fd);
                continue;
            }
            caller.until(PROMPT);
            fresh.hang_up();
            EXPECT_EQ(door.wait(), 0) << "carrier loss, not the hang-up's signal: " << door.console();
            EXPECT_NE(dir.read("kelvane.log").find("session end: carrier lost"), std::string::npos)
                << dir.read("kelvane.log");
            close(fd);
        }
    }
}

int loopback_listener(int* port)
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        abort();
    *port = ntohs(a.sin_port);
    return s;
}

int accept_one(int listening)
{
    pollfd p = {listening, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1)
        return -1;
    return accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
}

// A BBS the door connects back to, with the door's standard error on a
// second connection to the same BBS: that is the caller's too, and what
// the door would say there (a log it cannot write) goes elsewhere.
TEST_F(OwnTerminalRule, ConnectBackWithStandardErrorOnASecondConnection)
{
    dir.write("DOOR.SYS", door_sys("COM1:", "38400"));
    int port = 0;
    const int listening = loopback_listener(&port);
    const int err_door = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    ASSERT_EQ(connect(err_door, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const int err_bbs = accept_one(listening);
    ASSERT_GE(err_bbs, 0);
    DoorProcess door({bin, "door.cfg"}, dir.path(),
                     {{"KELVANE_COM1", "tcp:127.0.0.1:" + std::to_string(port)},
                      {"KELVANE_LOG", dir.path() + "/no/such/dir/kelvane.log"}},
                     {{STDERR_FILENO, err_door}});
    close(err_door);
    const int bbs = accept_one(listening);
    ASSERT_GE(bbs, 0);
    CallerEnd caller{bbs, ""};
    caller.whole(door);
    EXPECT_EQ(read_fd_for(err_bbs, 0.3), "") << "nothing of the door's on the caller's second connection";
    for (int fd : {bbs, err_bbs, listening})
        close(fd);
}

// The caller on a socketpair as standard input and output, standard error
// on another, unrelated Unix socket: that one is the sysop's, and the
// console text reaches it.
TEST_F(OwnTerminalRule, SocketpairCallerWithStandardErrorOnAnUnrelatedUnixSocket)
{
    dir.write("DOOR.SYS", door_sys("COM1:", "38400"));
    int callers[2], errs[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, callers), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, errs), 0);
    DoorProcess door({bin, "door.cfg"}, dir.path(), {{"KELVANE_COM1", "stdio"}},
                     {{STDIN_FILENO, callers[1]}, {STDOUT_FILENO, callers[1]}, {STDERR_FILENO, errs[1]}});
    close(callers[1]);
    close(errs[1]);
    CallerEnd caller{callers[0], ""};
    caller.whole(door);
    const std::string said = read_fd_for(errs[0], 1, ENDED);
    EXPECT_NE(said.find(ENDED), std::string::npos) << "the console text on standard error: " << said;
    close(callers[0]);
    close(errs[0]);
}

}  // namespace
