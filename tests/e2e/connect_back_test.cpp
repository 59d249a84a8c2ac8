// A BBS that listens for its door and passes its bytes to the caller: the
// door connects to it, raw or through its telnet filter, and a BBS that
// does not answer ends start-up within five seconds.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/door_process.h"
#include "tests/support/door_run.h"
#include "tests/support/files.h"
#include "tests/support/tutorial_stream.h"

namespace {

const std::string bin = KELVANE_BIN;
const std::string PROMPT = "Press any key to Continue...";

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A listening socket on the loopback, with its port.
int listener(int backlog, int* port)
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, backlog) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        abort();
    *port = ntohs(a.sin_port);
    return s;
}

class ConnectBack : public ::testing::Test {
protected:
    TempDir dir;
    int listening = -1, port = 0, bbs = -1;
    std::string got;

    void SetUp() override
    {
        dir.write("door.cfg", "GAP\n" + dir.path() + "\nSysop Sam\nThe Board\n0\n");
        dir.write("DOOR.SYS", door_sys("COM1:", "38400"));
    }
    void TearDown() override
    {
        for (int fd : {listening, bbs})
            if (fd >= 0)
                close(fd);
    }
    DoorProcess start(const std::string& line)
    {
        return DoorProcess({bin, "door.cfg"}, dir.path(), {{"KELVANE_COM1", line}}, {});
    }
    // The door's connection, as the BBS takes it.
    void take()
    {
        pollfd p = {listening, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 5000), 1) << "the door connected";
        bbs = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(bbs, 0);
    }
    void read_until(const std::string& text)
    {
        if (got.find(text) == std::string::npos)
            got += read_fd_for(bbs, 10, text);
        ASSERT_NE(got.find(text), std::string::npos) << "waited for " << text;
    }
    void send_bytes(const std::string& b) { ASSERT_EQ(send(bbs, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }

    // The whole tutorial, the BBS sending `key` at each prompt; the door's
    // `offer` ahead of its first byte.
    void whole_tutorial(const std::string& line, const std::string& key, const std::string& offer = "")
    {
        listening = listener(1, &port);
        DoorProcess door = start(line + "127.0.0.1:" + std::to_string(port));
        take();
        read_until(PROMPT);
        send_bytes(key);
        read_until("I hope you enjoyed this little tutorial!\n\r\n\r\x1b[0;1;37;40m" + PROMPT);
        send_bytes(key);
        EXPECT_EQ(door.wait(), 0) << door.console();
        read_until("\x1b[0;37;40m");
        char rest[64];
        EXPECT_EQ(recv(bbs, rest, sizeof rest, 0), 0) << "the door closed its end";
        EXPECT_EQ(got, offer + stream_banner(true) + stream_help1("Sysop Sam", true) + stream_continue(true) +
                           stream_help2(true) + stream_continue(true) + stream_closing(true));
        EXPECT_EQ(door.console().find("Carrier Lost"), std::string::npos) << door.console();
    }
};

// Raw: a 0xFF from the BBS is the caller's key.
TEST_F(ConnectBack, TheWholeTutorialRaw) { whole_tutorial("tcp:", "\xff"); }

// Through the telnet filter: a command is no key, the byte after it is;
// the door's offer (will echo, suppress go-ahead, binary both ways) first.
TEST_F(ConnectBack, TheWholeTutorialThroughTelnet)
{
    whole_tutorial("telnet-tcp:", "\xff\xf1x", telnet_offer_stream);
}

TEST_F(ConnectBack, LocalhostIsTheLoopback) { whole_tutorial("tcp:", "x"); }

// A BBS that takes the connection and never sends: the caller's time
// limit still ends the session.
TEST_F(ConnectBack, SilentBBSMeetsTheTimeLimit)
{
    dir.write("DOOR.SYS", door_sys("COM1:", "38400", "GR", "0"));
    listening = listener(1, &port);
    DoorProcess door = start("tcp:localhost:" + std::to_string(port));
    take();
    read_until("Sorry, your time has expired!");
    EXPECT_EQ(door.wait(), 0) << door.console();
}

struct Unanswered {
    const char* name;
    const char* line;  // PORT stands for a port made by `make`
    int (*make)(int* port);  // -1: nothing to keep
    const char* reason;
};

int closed_port(int* port)
{
    close(listener(1, port));
    return -1;
}

// A listener whose queue is full: the door's SYN is never answered.
int full_queue(int* port)
{
    const int s = listener(0, port);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(*port));
    for (int i = 0; i < 16; i++) {
        const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            continue;  // kept open for the test's life: it fills the queue
        pollfd p = {c, POLLOUT, 0};
        if (poll(&p, 1, 300) == 0)
            break;  // this one waits: the queue is full
    }
    return s;
}

int no_port(int*) { return -1; }

class ConnectBackRefused : public ConnectBack, public ::testing::WithParamInterface<Unanswered> {};

TEST_P(ConnectBackRefused, EndsStartUpWithinFiveSeconds)
{
    const Unanswered& c = GetParam();
    listening = c.make(&port);
    std::string line = c.line;
    if (const size_t at = line.find("PORT"); at != std::string::npos)
        line.replace(at, 4, std::to_string(port));
    const auto t0 = std::chrono::steady_clock::now();
    DoorProcess door = start(line);
    EXPECT_EQ(door.wait(), 1);
    EXPECT_LT(seconds_since(t0), 5);
    const std::string where = line.substr(line.find(':') + 1);
    const std::string title = line.rfind("telnet-", 0) == 0 ? "telnet connection to " : "connection to ";
    EXPECT_EQ(door.console(),
              "\u25a0 ERROR: Unable to open " + title + where + " for COM1: " + c.reason + "!\a\a\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectBackRefused, ::testing::Values(
    Unanswered{"refused", "tcp:127.0.0.1:PORT", closed_port, "Connection refused"},
    Unanswered{"refused_through_telnet", "telnet-tcp:localhost:PORT", closed_port, "Connection refused"},
    Unanswered{"never_accepted", "tcp:127.0.0.1:PORT", full_queue, "no answer within 4 seconds"},
    Unanswered{"no_port", "tcp:127.0.0.1", no_port, "not HOST:PORT"},
    Unanswered{"port_zero", "tcp:127.0.0.1:0", no_port, "port 0 is out of range (1-65535)"},
    Unanswered{"port_too_big", "telnet-tcp:127.0.0.1:65536", no_port, "port 65536 is out of range (1-65535)"},
    Unanswered{"port_not_a_number", "tcp:127.0.0.1:23x", no_port, "the port is not a number"},
    Unanswered{"port_too_long", "tcp:127.0.0.1:000023", no_port, "the port is not a number"},
    Unanswered{"no_host", "tcp::23", no_port, "no host before the port"},
    Unanswered{"bare_ipv6", "tcp:::1:23", no_port, "an IPv6 address goes in brackets: [ADDRESS]:PORT"},
    Unanswered{"a_name", "tcp:bbs.example.org:23", no_port, "bbs.example.org is not an IP address or localhost"}),
    [](const auto& info) { return std::string(info.param.name); });

// An address with no route: a network of the door's own with none.
TEST_F(ConnectBack, UnreachableEndsStartUp)
{
    if (geteuid() != 0 || system("unshare --net true 2>/dev/null") != 0)
        GTEST_SKIP() << "a network namespace needs root";
    const auto t0 = std::chrono::steady_clock::now();
    DoorProcess door({"/usr/bin/unshare", "--net", bin, "door.cfg"}, dir.path(),
                     {{"KELVANE_COM1", "tcp:10.255.255.1:23"}}, {});
    EXPECT_EQ(door.wait(), 1);
    EXPECT_LT(seconds_since(t0), 5);
    EXPECT_EQ(door.console(),
              "\u25a0 ERROR: Unable to open connection to 10.255.255.1:23 for COM1: Network is unreachable!\a\a\n");
}

}  // namespace
