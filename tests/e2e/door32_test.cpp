// DOOR32.SYS as BBSes write it: each comm type, handles that are no line,
// and the writers' quirks that KELVANE_COM1 makes usable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <string>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/telnet.h"
#include "tests/support/door_process.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/tmux.h"
#include "tests/support/tutorial_stream.h"

namespace {

const std::string bin = KELVANE_BIN;

std::string door32(const std::string& comm, const std::string& handle, const std::string& speed = "9600")
{
    return comm + "\r\n" + handle + "\r\n" + speed + "\r\nA BBS 1.0\r\n7\r\nWanda Caller\r\nWandaC\r\n77\r\n45\r\n1\r\n3\r\n";
}

class Door32 : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override { dir.write("door.cfg", "DOOR32\n" + dir.path() + "\nSysop Sam\nThe Board\n0\n"); }
};

// Comm type 1: a terminal the BBS opened, by its number; the sysop watches
// in the door's own terminal.
TEST_F(Door32, SerialCallerOnTheHandedTerminal)
{
    dir.write("door32.sys", door32("1", "5"));
    PtyPair caller;
    Tmux sysop("cd " + shell_quote(dir.path()) + " && exec 5<>" + shell_quote(caller.slave) + " && " +
               shell_quote(bin) + " door.cfg; echo EXIT=$?");
    const std::string got = caller.read_for(10, "Press any key to Continue...");
    EXPECT_EQ(got, stream_banner(true) + stream_help1("Sysop Sam", true) + "\x1b[0;1;37;40mPress any key to Continue...");
    ASSERT_TRUE(sysop.wait_for("Time Left:")) << sysop.screen_text();
    const auto rows = sysop.rows();
    EXPECT_EQ(rows[23].find(" Wanda Caller"), 0u) << rows[23];
    EXPECT_NE(rows[24].find("(9600)"), std::string::npos) << rows[24];
    sysop.keys("F7");
    EXPECT_TRUE(sysop.wait_for("Time Left:  50")) << "the sysop's keys are the sysop's: " << sysop.screen_text();
    caller.hang_up();
    ASSERT_TRUE(sysop.wait_dead());
    const std::string console = sysop.history_text();
    EXPECT_NE(console.find("Carrier Lost!!!!!"), std::string::npos) << console;
    EXPECT_NE(console.find("EXIT=0"), std::string::npos) << console;
}

// Comm type 2 is the telnet session's own test; 0 is a local caller.
TEST_F(Door32, LocalCaller)
{
    dir.write("DOOR32.SYS", door32("0", "0", "0"));
    Tmux sysop("cd " + shell_quote(dir.path()) + " && env -u KELVANE_COM1 " + shell_quote(bin) +
               " door.cfg; echo EXIT=$?");
    ASSERT_TRUE(sysop.wait_for("Press any key to Continue...")) << sysop.screen_text();
    EXPECT_NE(sysop.screen_text().find("(LOCAL)"), std::string::npos) << sysop.screen_text();
    sysop.keys("F9");
    ASSERT_TRUE(sysop.wait_dead());
    EXPECT_NE(sysop.history_text().find("EXIT=0"), std::string::npos);
}

// Comm type 0 with the door on a terminal its launcher owns, no line named:
// a local session, as far as the door can tell. Whoever types there, ESC d
// (Alt-D) starts no shell unless the sysop allowed one; $SHELL is not that.
TEST_F(Door32, LocalCallersAltDStartsNoShell)
{
    dir.write("DOOR32.SYS", door32("0", "0", "0"));
    const std::string marker = dir.path() + "/shell-ran";
    const std::string fake = dir.write("fake-shell", "#!/bin/sh\ntouch " + shell_quote(marker) + "\n");
    ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
    Tmux launcher("cd " + shell_quote(dir.path()) + " && env -u KELVANE_COM1 -u KELVANE_SHELL SHELL=" +
                  shell_quote(fake) + " " + shell_quote(bin) + " door.cfg; echo EXIT=$?");
    ASSERT_TRUE(launcher.wait_for("Press any key to Continue...")) << launcher.screen_text();
    for (int i = 0; i < 5; i++)
        launcher.keys("M-d");
    ASSERT_TRUE(launcher.wait_for("KELVANE_SHELL")) << launcher.screen_text();
    EXPECT_TRUE(launcher.wait_for("Press any key to Continue...")) << "the prompt still waits";
    EXPECT_EQ(launcher.screen_text().find("Your sysop has dropped to DOS"), std::string::npos);
    launcher.keys("F9");
    ASSERT_TRUE(launcher.wait_dead());
    EXPECT_NE(launcher.history_text().find("EXIT=0"), std::string::npos);
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "no shell ran";
}

// A BBS that writes comm type 0 and puts the caller on the door's standard
// input and output: KELVANE_COM1=stdio makes the caller remote.
TEST_F(Door32, LocalTypeWithTheCallerOnStdio)
{
    dir.write("DOOR32.SYS", door32("0", "0", "0"));
    PtyPair caller;
    const int slave = open(caller.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    DoorProcess door({bin, "door.cfg"}, dir.path(), {{"KELVANE_COM1", "stdio"}}, {{0, slave}, {1, slave}});
    close(slave);
    const std::string got = caller.read_for(10, "Press any key to Continue...");
    EXPECT_EQ(got, stream_banner(true) + stream_help1("Sysop Sam", true) + "\x1b[0;1;37;40mPress any key to Continue...");
    caller.hang_up();
    EXPECT_EQ(door.wait(), 0);
}

// Handles that are no caller's line: start-up ends naming the handle and
// the way out, before anything is sent or shown.
struct BadHandle {
    const char* name;
    const char* comm;
    const char* handle;
    int (*make)(const TempDir&);  // what the door gets as descriptor 3; -1: nothing
    const char* reason;
};

int nothing(const TempDir&) { return -1; }
int regular_file(const TempDir& d) { return open(d.write("bbs.log", "log\n").c_str(), O_RDWR); }
int listening(const TempDir&)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(s, 1) == 0 ? s : -1;
}
int a_pipe(const TempDir&)
{
    int p[2];
    return pipe(p) == 0 ? p[0] : -1;
}

class Door32Bad : public Door32, public ::testing::WithParamInterface<BadHandle> {};

TEST_P(Door32Bad, EndsStartUpNamingTheHandle)
{
    const BadHandle& c = GetParam();
    dir.write("DOOR32.SYS", door32(c.comm, c.handle));
    const int fd = c.make(dir);
    std::map<int, int> fds;
    if (fd >= 0)
        fds[3] = fd;
    DoorProcess door({bin, "door.cfg"}, dir.path(), {}, fds);
    EXPECT_EQ(door.wait(), 1);
    EXPECT_EQ(door.console(), std::string("\u25a0 ERROR: Unable to open comm handle ") + c.handle + " for COM1: " +
                                  c.reason + " (set KELVANE_COM1 to say where the caller is)!\a\a\n");
    if (fd >= 0)
        close(fd);
}

INSTANTIATE_TEST_SUITE_P(Cases, Door32Bad, ::testing::Values(
    BadHandle{"minus_one", "2", "-1", nothing, "not an open descriptor"},
    BadHandle{"closed", "2", "3", nothing, "not an open descriptor"},
    BadHandle{"zero_on_a_null_input", "2", "0", nothing, "not a socket but a character device"},
    BadHandle{"terminal_type_on_a_null_input", "1", "0", nothing, "not a terminal or a socket but a character device"},
    BadHandle{"a_file", "2", "3", regular_file, "not a socket but a regular file"},
    BadHandle{"a_listening_socket", "2", "3", listening, "a listening socket, not a caller's connection"},
    BadHandle{"a_pipe", "1", "3", a_pipe, "not a terminal or a socket but a pipe"}),
    [](const auto& info) { return std::string(info.param.name); });

// The sysop's setting says where the caller is, whatever the handle.
TEST_F(Door32, BadHandleWithTheLineNamed)
{
    dir.write("DOOR32.SYS", door32("2", "-1"));
    PtyPair caller;
    DoorProcess door({bin, "door.cfg"}, dir.path(), {{"KELVANE_COM1", caller.slave}}, {});
    const std::string got = caller.read_for(10, "Press any key to Continue...");
    EXPECT_EQ(got, stream_banner(true) + stream_help1("Sysop Sam", true) + "\x1b[0;1;37;40mPress any key to Continue...");
    caller.hang_up();
    EXPECT_EQ(door.wait(), 0);
    EXPECT_NE(door.console().find("Carrier Lost!!!!!"), std::string::npos);
}

// What a telnet client shows of what the BBS sent: data bytes only, which
// the BBS sends all as data.
std::string shown(const std::string& wire)
{
    std::string data;
    for (size_t i = 0; i < wire.size(); i++) {
        data += wire[i];
        if (wire[i] == '\xff' && i + 1 < wire.size() && wire[i + 1] == '\xff')
            i++;
    }
    return data;
}

// Synchronet's way: comm type 2, but the BBS does the telnet itself and
// hands the door a socket of plain bytes. The sysop's fd:N makes it a raw
// line, so that a 0xFF is doubled once (by the BBS) and a caller's 0xFF
// reaches the door as a key.
class SelfTelnetBBS : public Door32 {
protected:
    int caller = -1, bbs_caller = -1, bbs_door = -1;
    TelnetIn from_caller;
    std::string wire;     // what the caller's telnet client received
    std::string decoded;  // and shows

    void TearDown() override
    {
        for (int fd : {caller, bbs_caller, bbs_door})
            if (fd >= 0)
                close(fd);
    }
    // The BBS between caller and door, until the caller has been shown
    // `until` (or the door has closed its end).
    void relay(const std::string& until)
    {
        for (int i = 0; i < 1000 && decoded.find(until) == std::string::npos; i++) {
            pollfd p[3] = {{bbs_caller, POLLIN, 0}, {bbs_door, POLLIN, 0}, {caller, POLLIN, 0}};
            if (poll(p, 3, 10000) <= 0)
                break;
            uint8_t buf[4096], data[4096];
            if (p[0].revents & POLLIN) {  // the caller's telnet, undone
                const ssize_t n = read(bbs_caller, buf, sizeof buf);
                std::string answer;
                const size_t d = n > 0 ? telnet_in(from_caller, buf, size_t(n), data, &answer) : 0;
                ASSERT_EQ(write(bbs_door, data, d), ssize_t(d));
            }
            if (p[1].revents & POLLIN) {  // the door's bytes, as telnet
                const ssize_t n = read(bbs_door, buf, sizeof buf);
                if (n <= 0)
                    break;
                std::string out;
                telnet_out(buf, size_t(n), &out);
                ASSERT_EQ(write(bbs_caller, out.data(), out.size()), ssize_t(out.size()));
            }
            if (p[2].revents & POLLIN) {  // the caller's client
                const ssize_t n = read(caller, buf, sizeof buf);
                if (n <= 0)
                    break;
                wire.append(reinterpret_cast<char*>(buf), size_t(n));
                decoded = shown(wire);
            }
        }
        ASSERT_NE(decoded.find(until), std::string::npos) << "waited for " << until;
    }
    void type(const std::string& telnet_bytes)
    {
        ASSERT_EQ(write(caller, telnet_bytes.data(), telnet_bytes.size()), ssize_t(telnet_bytes.size()));
    }
};

TEST_F(SelfTelnetBBS, ARawLineByTheSysopsSetting)
{
    const std::string sysop = "Sysop \xffSam";  // a byte telnet must double
    dir.write("door.cfg", "DOOR32\n" + dir.path() + "\n" + sysop + "\nThe Board\n0\n");
    dir.write("DOOR32.SYS", door32("2", "3"));
    int a[2], b[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, a), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, b), 0);
    caller = a[0];
    bbs_caller = a[1];
    bbs_door = b[0];
    DoorProcess door({bin, "door.cfg"}, dir.path(), {{"KELVANE_COM1", "fd:3"}}, {{3, b[1]}});
    close(b[1]);
    relay("Press any key to Continue...");
    EXPECT_NE(wire.find("why Sysop \xff\xffSam uses"), std::string::npos) << "doubled once, by the BBS";
    EXPECT_EQ(wire.find("\xff\xff\xff"), std::string::npos) << "never twice";
    type("\xff\xff");  // the caller's 0xFF: a key
    relay("I hope you enjoyed this little tutorial!\n\r\n\r\x1b[0;1;37;40mPress any key to Continue...");
    type("\xff\xff");
    relay("\x1b[0;37;40m");
    EXPECT_EQ(door.wait(), 0) << door.console();
    EXPECT_EQ(decoded, stream_banner(true) + stream_help1(sysop, true) + stream_continue(true) + stream_help2(true) +
                           stream_continue(true) + stream_closing(true));
}

}  // namespace
