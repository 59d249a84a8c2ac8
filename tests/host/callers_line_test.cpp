// Whose line a COM port's setting names: the caller's, or only a device
// the port is mapped to; and the names a terminal goes by.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/linux/own_line.h"
#include "platform/options.h"
#include "platform/ports.h"
#include "tests/support/files.h"
#include "tests/support/in_child.h"
#include "tests/support/pty.h"

namespace {

// The door's own command line, read as start-up reads it.
void command_line(std::vector<std::string> args)
{
    // Static, so the strings that argv points into stay alive after the return, until the next
    // call replaces them.
    static std::vector<std::string> kept;
    kept = std::move(args);
    kept.insert(kept.begin(), "kelvane");
    std::vector<char*> argv;
    for (std::string& a : kept)
        argv.push_back(a.data());
    // The closing null is left out of the count passed on: {"--line", path} makes three strings
    // and four pointers, so argc is 3 and argv[3] is null.
    argv.push_back(nullptr);
    DoorOptions opt;
    char why[256];
    // A failed ASSERT leaves only this function; the test that called it goes on to its own
    // expectations.
    ASSERT_EQ(platform_options(int(argv.size()) - 1, argv.data(), &opt, why, sizeof why), 1) << why;
}

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct NamedCase {
    const char* name;
    // In the child, before the question: sets the line (KELVANE_COM1 or
    // --line) in the child's own way.
    std::function<void(const PtyPair& pty, const TempDir& dir)> setup;
    int com1;  // what port_link_named(1) answers
};

class CallersLine : public ::testing::TestWithParam<NamedCase> {};

TEST_P(CallersLine, NamedOrOnlyMapped)
{
    // The setups change the environment and even replace standard descriptors, so each case runs
    // in a child and the changes end with it. The lambda needs no capture because GetParam is
    // static.
    in_child([] {
        const PtyPair pty;
        const TempDir dir;
        // Cleared before the setup runs, so that an inherited value cannot decide the answer for a
        // case that sets nothing.
        unsetenv("KELVANE_COM1");
        unsetenv("KELVANE_COM2");
        GetParam().setup(pty, dir);
        EXPECT_EQ(port_link_named(1), GetParam().com1);
        // One --line sets all four ports, so in device_given port 3 must answer 1 just as port 1
        // does. A setup that sets only KELVANE_COM1 gives port 3 nothing, and the answer expected
        // there is 0.
        EXPECT_EQ(port_link_named(3), getenv("KELVANE_COM3") ? GetParam().com1 : 0);
    });
}

void com1(const std::string& value) { setenv("KELVANE_COM1", value.c_str(), 1); }

INSTANTIATE_TEST_SUITE_P(Cases, CallersLine, ::testing::Values(
    NamedCase{"none", [](const PtyPair&, const TempDir&) {}, 0},
    // a device's path maps the port (a USB adapter, another terminal)
    NamedCase{"device_mapped", [](const PtyPair& p, const TempDir&) { com1(p.slave); }, 0},
    NamedCase{"another_port_named", [](const PtyPair& p, const TempDir&) { setenv("KELVANE_COM2", p.slave.c_str(), 1); }, 0},
    // given on the command line: the caller's, whatever it is
    NamedCase{"device_given", [](const PtyPair& p, const TempDir&) { command_line({"--line", p.slave}); }, 1},
    NamedCase{"device_mapped_after_another_option",
              [](const PtyPair& p, const TempDir&) { com1(p.slave); command_line({"--node", "2"}); }, 0},
    // kinds of line that can only be a caller's
    NamedCase{"stdio", [](const PtyPair&, const TempDir&) { com1("stdio"); }, 1},
    NamedCase{"descriptor", [](const PtyPair&, const TempDir&) { com1("fd:5"); }, 1},
    NamedCase{"telnet_descriptor", [](const PtyPair&, const TempDir&) { com1("telnet:5"); }, 1},
    NamedCase{"connect_back", [](const PtyPair&, const TempDir&) { com1("tcp:127.0.0.1:23"); }, 1},
    NamedCase{"telnet_connect_back", [](const PtyPair&, const TempDir&) { com1("telnet-tcp:127.0.0.1:23"); }, 1},
    NamedCase{"socket_path",
              [](const PtyPair&, const TempDir& d) {
                  // Binding alone creates the socket's file, which is all the case needs: nothing
                  // listens or connects. The descriptor stays open until the child ends.
                  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
                  sockaddr_un a = {};
                  a.sun_family = AF_UNIX;
                  const std::string path = d.path() + "/line";
                  // Cuts the path to the room in sun_path, 108 bytes with the NUL on Linux, so the
                  // temporary directory's path has to be short for the bound name and the one
                  // given to com1 to be the same.
                  snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
                  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
                  com1(path);
              },
              1},
    // the door's own terminal by any of its names stays the caller's
    NamedCase{"own_terminal_on_standard_error",
              [](const PtyPair& p, const TempDir&) {
                  // O_NOCTTY keeps the open from making the pty the child's controlling terminal;
                  // only the descriptor copied below ties the child to it.
                  const int fd = open(p.slave.c_str(), O_RDWR | O_NOCTTY);
                  // This is the whole difference from device_mapped: the same kind of path in the
                  // same variable, but now also open as a standard descriptor, turns the answer
                  // from 0 to 1.
                  ASSERT_EQ(dup2(fd, STDERR_FILENO), STDERR_FILENO);
                  com1(p.slave);
              },
              1},
    NamedCase{"own_terminal_through_a_link",
              [](const PtyPair& p, const TempDir& d) {
                  const int fd = open(p.slave.c_str(), O_RDWR | O_NOCTTY);
                  ASSERT_EQ(dup2(fd, STDIN_FILENO), STDIN_FILENO);
                  // The link's name differs from the pty's own, so comparing path strings would
                  // not match them; the answer 1 depends on the device behind the link.
                  const std::string link = d.path() + "/tty";
                  ASSERT_EQ(symlink(p.slave.c_str(), link.c_str()), 0);
                  com1(link);
              },
              1},
    NamedCase{"missing_path", [](const PtyPair&, const TempDir& d) { com1(d.path() + "/none"); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A stand-in for the kernel's list of terminals.
struct TtyClass {
    TempDir dir;
    // Lays out one entry as /sys/class/tty does: a directory with "dev" (major:minor) and, for an
    // alias, "active". An empty argument leaves that file out.
    void terminal(const std::string& name, const std::string& dev, const std::string& active = "") const
    {
        dir.mkdir(name);
        if (!dev.empty())
            dir.write(name + "/dev", dev + "\n");
        if (!active.empty())
            dir.write(name + "/active", active + "\n");
    }
};

// Asks about a device by number alone: the stat is filled in by hand as a character device, so no
// such node has to exist on the machine.
dev_t terminal_of(dev_t rdev, const TtyClass& c)
{
    struct stat st = {};
    st.st_mode = S_IFCHR | 0600;
    st.st_rdev = rdev;
    return linux_host::line_terminal_of(st, c.dir.path().c_str());
}

TEST(TerminalNames, ConsoleAndForegroundConsoleStandForTheirTerminal)
{
    TtyClass c;
    c.terminal("ttyS0", "4:64");
    c.terminal("tty3", "4:3");
    c.terminal("tty0", "4:0", "tty3");
    // The last name counts: ttyS0 is looked up in its own entry and gives 4:64, while tty1, which
    // has no entry here, is passed over.
    c.terminal("console", "5:1", "tty1 ttyS0");
    EXPECT_EQ(terminal_of(makedev(5, 1), c), makedev(4, 64)) << "/dev/console: the last console listed";
    EXPECT_EQ(terminal_of(makedev(4, 0), c), makedev(4, 3)) << "/dev/tty0: the foreground console";
    EXPECT_EQ(terminal_of(makedev(136, 4), c), makedev(136, 4)) << "any other terminal is itself";
    // Two steps now: console names tty0, itself an alias, whose active file names tty3, and that
    // entry gives 4:3.
    c.dir.write("console/active", "tty0\n");
    EXPECT_EQ(terminal_of(makedev(5, 1), c), makedev(4, 3)) << "a console on tty0: the foreground console";
}

TEST(TerminalNames, UnknownAliasStandsForNone)
{
    TtyClass c;
    EXPECT_EQ(terminal_of(makedev(5, 1), c), dev_t(0)) << "no list: no terminal, never the alias itself";
    EXPECT_EQ(terminal_of(makedev(4, 0), c), dev_t(0));
    // A name that climbs out of the list's directory must give no terminal, like a missing entry.
    c.terminal("console", "5:1", "../../etc");
    EXPECT_EQ(terminal_of(makedev(5, 1), c), dev_t(0));
}

// The machine's own /dev/console and /dev/tty0 are the terminals the
// kernel says they stand for, by their device numbers alone.
TEST(TerminalNames, ThisMachinesConsole)
{
    for (const char* alias : {"console", "tty0"}) {
        std::ifstream f(std::string("/sys/class/tty/") + alias + "/active");
        std::string name, last;
        // Leaves the last name in the list, the one that /dev/console stands for.
        while (f >> name)
            last = name;
        // Follows the second step here too, since tty0 is only another alias; without it the
        // comparison below would be with the alias's number.
        if (last == "tty0" && std::string(alias) == "console") {
            std::ifstream vt("/sys/class/tty/tty0/active");
            vt >> last;
        }
        struct stat a, b;
        // Equal device numbers are skipped as well: the two would match without any alias being
        // followed, so the check would show nothing.
        if (last.empty() || stat((std::string("/dev/") + alias).c_str(), &a) != 0 ||
            stat(("/dev/" + last).c_str(), &b) != 0 || a.st_rdev == b.st_rdev) {
            std::cout << "/dev/" << alias << ": nothing to compare on this machine\n";
            continue;
        }
        SCOPED_TRACE(std::string(alias) + " on " + last);
        EXPECT_TRUE(linux_host::line_same(a, b));
        // The counter-check: a line_same that answered true for every pair would pass the
        // expectation above but fail with /dev/null.
        struct stat null;
        ASSERT_EQ(stat("/dev/null", &null), 0);
        EXPECT_FALSE(linux_host::line_same(a, null));
    }
}

}  // namespace
