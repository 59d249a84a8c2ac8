// The set-up recipes of docs/bbs-setups.md, each started exactly as its
// recipe says: systemd's socket activation accepting a telnet connection,
// a launcher that runs the door on a pseudo-terminal it owns, and a BBS
// that hands over the caller's socket with DOOR32.SYS.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/files.h"
#include "tests/support/loopback.h"
#include "tests/support/pty.h"
#include "tests/support/tutorial_stream.h"

namespace {

const std::string bin = KELVANE_BIN;
const std::string prompt = "\x1b[0;1;37;40mPress any key to Continue...";

// The tutorial's stream under `--term auto` to a caller who does not
// answer: the first clear becomes a move to row 2, a clear, the question
// where the cursor is, and a home.
std::string asked(std::string stream)
{
    const size_t clear = stream.find("\x1b[2J");
    return clear == std::string::npos ? stream : stream.replace(clear, 4, "\x1b[2H\x1b[2J\x1b[6n\x1b[H");
}

// The same with `--charset auto`: the first clear sets the window's scroll
// region, asks where the cursor is after a clear, the character that tells
// the charset and a move down, then clears and homes it; the caller who
// does not answer gets CP437.
std::string asked_with_charset(std::string stream)
{
    const size_t clear = stream.find("\x1b[2J");
    return clear == std::string::npos
               ? stream
               : stream.replace(clear, 4,
                                "\x1b[2J\x1b[1;23r\x1b[2;5H\x1b[2J\xe1\xba\xbf\x1b[23B\x1b[6n\x1b[2J\x1b[H");
}

// The commands of a telnet wire, taken out of it; the data is left (a
// stream without a 0xFF of its own).
std::string take_commands(std::string* wire)
{
    std::string commands;
    for (size_t at; (at = wire->find('\xff')) != std::string::npos;) {
        commands += wire->substr(at, 3);
        wire->erase(at, 3);
    }
    return commands;
}

// The sample DOOR32.SYS's lines with this comm type and handle.
std::string door32(const std::string& comm, const std::string& handle, const std::string& name)
{
    return comm + "\r\n" + handle + "\r\n0\r\nA BBS 1.0\r\n7\r\n" + name + "\r\nGuest\r\n20\r\n45\r\n1\r\n1\r\n";
}

std::string door32_cfg(const TempDir& dir)
{
    return dir.write("door32.cfg", "DOOR32\n.\nSysop Sam\nThe Board\n0\n");
}

// systemd accepts the telnet connection and starts the door on it, as the
// socket unit does (tried with systemd-socket-activate, as the recipe says).
TEST(Recipes, SystemdSocketAcceptsATelnetCaller)
{
    TempDir dir;
    door32_cfg(dir);
    dir.mkdir("guest");
    dir.write("guest/DOOR32.SYS", door32("2", "0", "Guest Caller"));
    const int port = free_port();
    ASSERT_GT(port, 0);
    DoorProcess activator({"/usr/bin/systemd-socket-activate", "-l", "127.0.0.1:" + std::to_string(port), "-a",
                           "--inetd", "-E", "KELVANE_TERM=auto", "-E", "KELVANE_CHARSET=auto", bin, dir.path() + "/door32.cfg", "-d",
                           dir.path() + "/guest", "-n", "auto", "-l", "telnet:0"},
                          dir.path(), {}, {});
    const int caller = connect_when_listening(port);
    ASSERT_GE(caller, 0) << activator.console();
    // A telnet client's opening: its offers, taken out of the keys.
    const std::string offers = "\xff\xfb\x18\xff\xfb\x1f\xff\xfd\x03";
    ASSERT_EQ(send(caller, offers.data(), offers.size(), 0), ssize_t(offers.size()));
    std::string got = read_fd_for(caller, 10, "Press any key to Continue...");
    // The door's offer first (will echo, suppress go-ahead, binary both
    // ways), the client's echo agreed, its terminal type and window size
    // refused; nothing else.
    const std::string offer = telnet_offer_stream;
    EXPECT_EQ(got.substr(0, offer.size()), offer);
    EXPECT_EQ(take_commands(&got), offer + "\xff\xfe\x18\xff\xfe\x1f");
    EXPECT_EQ(got, asked_with_charset(stream_banner(true) + stream_help1("Sysop Sam", true) + prompt)) << activator.console();
    close(caller);
    // The door of that connection ends on the far side's close, with its
    // last line where its standard error is (the journal, under systemd).
    std::string console;
    for (int tries = 0; tries < 500 && console.find("session ended") == std::string::npos; tries++) {
        usleep(10000);
        console = activator.console();
    }
    EXPECT_NE(console.find("Kelvane: Guest Caller's session ended: carrier lost (exit code 0)"), std::string::npos)
        << console;
    // And the next connection gets a door of its own.
    const int second = connect_when_listening(port);
    ASSERT_GE(second, 0);
    EXPECT_NE(read_fd_for(second, 10, "Press any key to Continue...").find("Press any key to Continue..."),
              std::string::npos)
        << activator.console();
    close(second);
}

// Whether something listens on the loopback's `port` (within five
// seconds), found without connecting: a connection would start a door.
bool listening(int port)
{
    for (int tries = 0; tries < 500; tries++) {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool taken = bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 && errno == EADDRINUSE;
        close(s);
        if (taken)
            return true;
        usleep(10000);
    }
    return false;
}

// The Linux telnet client, as a guest runs it on a terminal of the usual
// modes, against the systemd recipe's entry. The door's offer takes the
// client out of line mode before the first prompt: the answer to the
// cursor question goes without an Enter, and each key answers one prompt.
TEST(Recipes, SystemdSocketWithALineModeTelnetClient)
{
    TempDir dir;
    door32_cfg(dir);
    dir.mkdir("guest");
    dir.write("guest/DOOR32.SYS", door32("2", "0", "Guest Caller"));
    const int port = free_port();
    ASSERT_GT(port, 0);
    DoorProcess activator({"/usr/bin/systemd-socket-activate", "-l", "127.0.0.1:" + std::to_string(port), "-a",
                           "--inetd", "-E", "KELVANE_TERM=auto", "-E", "KELVANE_CHARSET=auto", bin,
                           dir.path() + "/door32.cfg", "-d", dir.path() + "/guest", "-n", "auto", "-l", "telnet:0"},
                          dir.path(), {}, {});
    ASSERT_TRUE(listening(port)) << activator.console();
    PtyPair guest;
    const int tty = open(guest.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(tty, 0);
    termios t;
    tcgetattr(tty, &t);  // a terminal's usual modes: lines edited, echoed
    t.c_iflag |= ICRNL;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ISIG;
    tcsetattr(tty, TCSANOW, &t);
    DoorProcess client({"/usr/bin/telnet", "127.0.0.1", std::to_string(port)}, dir.path(), {{"TERM", "xterm"}},
                       {{0, tty}, {1, tty}, {2, tty}}, 0);
    close(tty);
    std::string screen = guest.read_for(10, "\x1b[6n");
    ASSERT_NE(screen.find("\x1b[6n"), std::string::npos) << screen << activator.console();
    // Where a UTF-8 xterm's cursor is after the question: one cell past
    // the place, the clear not homing it.
    guest.write_all("\x1b[24;6R");
    screen = guest.read_for(10, "Press any key to Continue...");
    ASSERT_NE(screen.find("Press any key to Continue..."), std::string::npos) << screen << activator.console();
    EXPECT_EQ(screen.find("24;6R"), std::string::npos) << "the answer went as it came, unechoed: " << screen;
    // An xterm's, in time: the RIPscrip query closed, as only for xterm.
    EXPECT_NE(screen.find("\x1b[!\x18"), std::string::npos) << screen;
    // The key alone goes, and answers this prompt only.
    guest.write_all("x");
    screen = guest.read_for(10, "Press any key to Continue...");
    EXPECT_NE(screen.find("Press any key to Continue..."), std::string::npos) << screen << activator.console();
    EXPECT_NE(screen.find("Of these, you need LHA.EXE"), std::string::npos) << "the second page: " << screen;
    std::string after = guest.read_for(1);
    EXPECT_EQ(after.find("Press any key"), std::string::npos) << "one key, one prompt: " << after;
    guest.hang_up();
}

// A launcher (x84's way) runs the door on a pseudo-terminal that it owns,
// as the door's controlling terminal and its standard input, output and
// error, with DOOR32.SYS saying comm type 0: the named line makes it the
// remote caller it is. With the charset given or to be found.
struct Launcher {
    const char* name;
    std::vector<std::string> options;
    std::string (*asks)(std::string);
};
class LauncherOnAPseudoTerminal : public ::testing::TestWithParam<Launcher> {};

TEST_P(LauncherOnAPseudoTerminal, IsTheRemoteCaller)
{
    TempDir dir;
    door32_cfg(dir);
    dir.mkdir("node4");
    dir.write("node4/DOOR32.SYS", door32("0", "0", "Pty Caller"));
    PtyPair caller;
    const int line = open(caller.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(line, 0);
    std::vector<std::string> args{"/usr/bin/setsid", "--ctty", bin, dir.path() + "/door32.cfg", "--drop",
                                  dir.path() + "/node4", "--node", "4", "--line", "stdio", "--term", "auto",
                                  "--log", dir.path() + "/kelvane.log"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    DoorProcess door(args, dir.path(), {}, {{0, line}, {1, line}, {2, line}});
    close(line);
    const std::string got = caller.read_for(10, "Press any key to Continue...");
    EXPECT_EQ(got, GetParam().asks(stream_banner(true) + stream_help1("Sysop Sam", true) + prompt));
    caller.hang_up();
    EXPECT_EQ(door.wait(10), 0);
}

INSTANTIATE_TEST_SUITE_P(Recipes, LauncherOnAPseudoTerminal, ::testing::Values(
    Launcher{"DefaultCharset", {}, asked},
    Launcher{"CharsetAuto", {"--charset", "auto"}, asked_with_charset}),
    [](const auto& info) { return std::string(info.param.name); });

// The launcher's entry once more, written as a short BBS command line
// holds it: the short forms, and the settings every entry shares (the
// caller's terminal and character set, the log) in a settings file. The
// door behaves as with the long forms: the same bytes to the caller, the
// same log, the same end.
struct LauncherRun {
    std::string received;
    std::string log;  // without the times
    int exit_code;
};

LauncherRun run_launcher(const TempDir& dir, const std::vector<std::string>& options)
{
    std::vector<std::string> args{"/usr/bin/setsid", "--ctty", bin, dir.path() + "/door32.cfg"};
    args.insert(args.end(), options.begin(), options.end());
    PtyPair caller;
    const int line = open(caller.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(line, 0);
    DoorProcess door(args, dir.path(), {}, {{0, line}, {1, line}, {2, line}});
    close(line);
    LauncherRun run;
    run.received = caller.read_for(10, "Press any key to Continue...");
    caller.hang_up();
    run.exit_code = door.wait(10);
    // Each line from its node on: the time before it differs.
    const std::string log = dir.read("kelvane.log");
    for (size_t start = 0, end; start < log.size(); start = end + 1) {
        end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const std::string row = log.substr(start, end - start);
        const size_t node = row.find(" node ");
        run.log += (node == std::string::npos ? row : row.substr(node + 1)) + "\n";
    }
    std::remove((dir.path() + "/kelvane.log").c_str());
    return run;
}

TEST(Recipes, ShortFormsAndASettingsFileAsTheLongForms)
{
    TempDir dir;
    door32_cfg(dir);
    dir.mkdir("node4");
    dir.write("node4/DOOR32.SYS", door32("0", "0", "Pty Caller"));
    dir.write("HELP1.ANS", "a box \xcd\xcd\xcd\n");  // CP437's double line
    const std::string log = dir.path() + "/kelvane.log";
    const LauncherRun long_forms = run_launcher(dir, {"--drop", dir.path() + "/node4", "--node", "4", "--line", "stdio",
                                                      "--term", "auto", "--charset", "utf-8", "--log", log});
    const std::string settings =
        dir.write("kelvane.conf", "# shared by every entry\nterm = auto\ncharset = utf-8\nlog = " + log + "\n");
    const LauncherRun short_forms =
        run_launcher(dir, {"-d", dir.path() + "/node4", "-n", "4", "-l", "stdio", "-f", settings});
    // The long forms did what they say: the terminal asked, UTF-8 sent, the log kept.
    EXPECT_NE(long_forms.received.find("\x1b[6n"), std::string::npos) << long_forms.received;
    EXPECT_NE(long_forms.received.find("a box \xe2\x95\x90\xe2\x95\x90"), std::string::npos) << long_forms.received;
    EXPECT_NE(long_forms.log.find("node 4: session start: Pty Caller"), std::string::npos) << long_forms.log;
    EXPECT_EQ(long_forms.exit_code, 0);
    EXPECT_EQ(short_forms.received, long_forms.received);
    EXPECT_EQ(short_forms.log, long_forms.log);
    EXPECT_EQ(short_forms.exit_code, long_forms.exit_code);
}

// Synchronet's socket doors: the caller's socket as a descriptor the door
// inherits, DOOR32.SYS naming it, `--line fd:%H` taking it as raw bytes
// (the BBS did the telnet): a 0xFF from the door goes out once.
TEST(Recipes, InheritedSocketAsSynchronetHandsItOver)
{
    TempDir dir;
    door32_cfg(dir);
    dir.mkdir("node1");
    dir.write("node1/DOOR32.SYS", door32("2", "7", "Sock Caller"));
    dir.write("node1/HELP1.ANS", "one \xff two\n");
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    DoorProcess door({bin, dir.path() + "/door32.cfg", "--drop", dir.path() + "/node1/DOOR32.SYS", "--node", "1",
                      "--line", "fd:7", "--term", "auto"},
                     dir.path() + "/node1", {}, {{7, sv[1]}});
    close(sv[1]);
    const std::string got = read_fd_for(sv[0], 10, "Press any key to Continue...");
    EXPECT_EQ(got, asked(stream_banner(true) + on_line("one \xff two\n") + prompt)) << door.console();
    close(sv[0]);
    EXPECT_EQ(door.wait(10), 0);
    EXPECT_NE(door.console().find("Kelvane: Sock Caller's session ended: carrier lost"), std::string::npos)
        << door.console();
}

}  // namespace
