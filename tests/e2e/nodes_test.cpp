// One configuration file for every node: three doors at once, each told
// its node, drop directory and caller's line on the command line, each
// with its own caller from its own DORINFOn.DEF in one shared directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/files.h"
#include "tests/support/loopback.h"
#include "tests/support/pty.h"
#include "tests/support/tutorial_stream.h"

namespace {

const std::string bin = KELVANE_BIN;

std::string dorinfo(const std::string& first, const std::string& last, const std::string& ansi,
                    const std::string& minutes)
{
    return "THE BOARD\r\nSYSOP\r\nNAME\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n" + first + "\r\n" + last +
           "\r\nSPRINGFIELD\r\n" + ansi + "\r\n20\r\n" + minutes + "\r\n";
}

struct Node {
    int number;
    const char* first;
    const char* last;
    bool ansi;
};
const Node nodes[] = {{1, "JANE", "FIRST", true}, {2, "BOB", "SECOND", false}, {3, "CAROL", "THIRD", true}};

TEST(Nodes, OneConfigurationServesThreeNodesAtOnce)
{
    TempDir dir;
    // Line 2 names no drop directory of any node: --drop wins over it.
    dir.write("door.cfg", "RBBS\n" + dir.path() + "/nowhere\nSysop Sam\nThe Board\n0\n");
    dir.mkdir("drop");
    dir.mkdir("run");
    for (const Node& n : nodes)
        dir.write("drop/DORINFO" + std::to_string(n.number) + ".DEF",
                  dorinfo(n.first, n.last, n.ansi ? "1" : "0", std::to_string(20 + n.number)));

    std::vector<std::unique_ptr<PtyPair>> callers;
    std::vector<std::unique_ptr<DoorProcess>> doors;
    for (const Node& n : nodes) {
        callers.push_back(std::make_unique<PtyPair>());
        // Options on both sides of the configuration file, as a door entry
        // with substitutions would put them.
        doors.push_back(std::make_unique<DoorProcess>(
            std::vector<std::string>{bin, "--node", std::to_string(n.number), "--drop", dir.path() + "/drop",
                                     "door.cfg", "--line", callers.back()->slave, "--run-dir=" + dir.path() + "/run"},
            dir.path(), std::vector<std::pair<std::string, std::string>>{}, std::map<int, int>{}));
    }
    // All three are on at once, each caller with its own session.
    for (size_t i = 0; i < 3; i++) {
        const std::string got = callers[i]->read_for(10, "Press any key to Continue...");
        EXPECT_EQ(got, stream_banner(nodes[i].ansi) + stream_help1("Sysop Sam", nodes[i].ansi) +
                           (nodes[i].ansi ? "\x1b[0;1;37;40m" : "") + "Press any key to Continue...")
            << "node " << nodes[i].number << ": " << doors[i]->console();
    }
    for (const Node& n : nodes) {
        struct stat st;
        EXPECT_EQ(stat((dir.path() + "/run/node" + std::to_string(n.number)).c_str(), &st), 0)
            << "node " << n.number << " is watched as its own";
    }
    for (size_t i = 0; i < 3; i++) {
        callers[i]->hang_up();
        EXPECT_EQ(doors[i]->wait(10), 0);
        const std::string console = doors[i]->console();
        const std::string name = std::string(nodes[i].first) + " " + nodes[i].last;
        EXPECT_NE(console.find("Kelvane: " + name + "'s session ended"), std::string::npos) << console;
        for (const Node& other : nodes) {
            if (other.number != nodes[i].number) {
                EXPECT_EQ(console.find(other.first), std::string::npos) << console;
            }
        }
    }
}

// The drop file named exactly, the line named over its variable, and
// command lines that are refused: the message names the option, code 1,
// and no caller's line is touched.
TEST(Nodes, DropFileNamedExactlyAndRefusedCommandLines)
{
    TempDir dir;
    dir.write("door.cfg", "RBBS\n" + dir.path() + "/nowhere\nSysop Sam\nThe Board\n0\n");
    dir.write("bob.def", dorinfo("BOB", "SECOND", "0", "22"));
    {
        PtyPair caller;
        // The option wins over the variable, which names no line at all.
        DoorProcess door({bin, "door.cfg", "--drop", dir.path() + "/bob.def", "--node", "2", "--line", caller.slave},
                         dir.path(), {{"KELVANE_COM1", dir.path() + "/no-such-line"}}, {});
        EXPECT_NE(caller.read_for(10, "Press any key to Continue...").find("Press any key to Continue..."),
                  std::string::npos)
            << door.console();
        caller.hang_up();
        EXPECT_EQ(door.wait(10), 0);
        EXPECT_NE(door.console().find("Kelvane: BOB SECOND's session ended"), std::string::npos) << door.console();
    }
    ASSERT_TRUE(make_special_file(dir.path() + "/fifo", "fifo"));
    struct Refused {
        std::vector<std::string> args;
        std::string message;
    };
    const Refused refused[] = {
        {{"door.cfg", "--drop", dir.path() + "/fifo"}, "kelvane: --drop " + dir.path() + "/fifo: neither a drop file nor a directory\n"},
        {{"door.cfg", "--drop", dir.path() + "/none"}, "kelvane: --drop " + dir.path() + "/none: no such file or directory\n"},
        {{"--node", "x2", "door.cfg"}, "kelvane: --node x2 is not a node number (1-32767)\n"},
        {{"door.cfg", "--line"}, "kelvane: option --line needs a value\n"},
        {{"--speed", "9600", "door.cfg"}, "kelvane: unknown option --speed\n"},
    };
    for (const Refused& r : refused) {
        PtyPair caller;
        std::vector<std::string> args{bin};
        args.insert(args.end(), r.args.begin(), r.args.end());
        args.insert(args.end(), {"--line", caller.slave});
        DoorProcess door(args, dir.path(), {}, {});
        EXPECT_EQ(door.wait(10), 1) << r.message;
        EXPECT_EQ(door.console(), r.message + "Usage: kelvane [OPTION]... CONFIG-FILE [LOCAL | IRQ]\nTry 'kelvane --help'.\n");
        EXPECT_EQ(caller.read_for(0.2), "") << "nothing reached the caller's line";
    }
}

// The process listening on a watch socket, or -1 when none does.
pid_t listener(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    ucred cred{};
    socklen_t len = sizeof cred;
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0;
    close(fd);
    return ok ? cred.pid : -1;
}

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The node each caller's session started on, as the shared log says.
int node_in_log(const std::string& log, const std::string& caller)
{
    const size_t at = log.find(": session start: " + caller + " ");
    const size_t node = at == std::string::npos ? at : log.rfind(" node ", at);
    return node == std::string::npos ? 0 : atoi(log.c_str() + node + 6);
}

// Three telnet guests at once under systemd's socket activation, one guest
// drop file for all: each door takes a node of its own, node1 to node3, and
// each is watched there as its own.
TEST(Nodes, AutoGivesThreeGuestsAtOnceANodeEach)
{
    TempDir dir;
    dir.write("door32.cfg", "DOOR32\n.\nSysop Sam\nThe Board\n0\n");
    dir.write("DOOR32.SYS", "2\r\n0\r\n0\r\nA BBS 1.0\r\n7\r\nGuest\r\nGuest\r\n20\r\n45\r\n1\r\n1\r\n");
    dir.mkdir("run");
    const int port = free_port();
    ASSERT_GT(port, 0);
    DoorProcess activator({"/usr/bin/systemd-socket-activate", "-l", "127.0.0.1:" + std::to_string(port), "-a",
                           "--inetd", bin, dir.path() + "/door32.cfg", "--drop", dir.path() + "/DOOR32.SYS",
                           "--node", "auto", "--line", "telnet:0", "--term", "xterm", "--run-dir",
                           dir.path() + "/run", "--log", dir.path() + "/guest.log"},
                          dir.path(), {}, {});
    std::vector<int> guests;
    guests.push_back(connect_when_listening(port));
    ASSERT_GE(guests[0], 0) << activator.console();
    for (int i = 1; i < 3; i++)
        guests.push_back(connect_when_listening(port));
    for (const int g : guests) {
        ASSERT_GE(g, 0);
        const std::string got = read_fd_for(g, 10, "Press any key to Continue...");
        EXPECT_NE(got.find("Press any key to Continue..."), std::string::npos) << got << activator.console();
    }
    EXPECT_EQ(names_in(dir.path() + "/run"), (std::vector<std::string>{"node1", "node2", "node3"}));
    std::set<pid_t> doors;
    for (int n = 1; n <= 3; n++)
        doors.insert(listener(dir.path() + "/run/node" + std::to_string(n)));
    EXPECT_EQ(doors.size(), 3u) << "three doors, one on each node";
    EXPECT_EQ(doors.count(-1), 0u);
    const std::string log = dir.read("guest.log");
    for (int n = 1; n <= 3; n++) {
        EXPECT_NE(log.find(" node " + std::to_string(n) + ": session start: Guest on COM1"), std::string::npos)
            << log;
    }
    for (const int g : guests)
        close(g);
}

// Doors starting together with --node auto take the lowest nodes that no
// running door holds: a stale socket's node and a file's are free, a live
// door's (started with --node 2) is not, and none of them is taken twice.
TEST(Nodes, AutoTakesTheLowestFreeNodesWhenStartedTogether)
{
    TempDir dir;
    dir.write("door.cfg", "RBBS\n" + dir.path() + "/nowhere\nSysop Sam\nThe Board\n0\n");
    dir.mkdir("run");
    const char* const names[] = {"HOLDER", "ANNA", "BEN", "CLARA", "DAN", "EVA"};
    for (const char* name : names) {
        dir.mkdir(std::string("drop-") + name);
        dir.write(std::string("drop-") + name + "/DORINFO1.DEF", dorinfo(name, "GUEST", "1", "30"));
    }
    std::vector<std::unique_ptr<PtyPair>> callers;
    std::vector<std::unique_ptr<DoorProcess>> doors;
    auto start = [&](const char* name, const std::string& node) {
        callers.push_back(std::make_unique<PtyPair>());
        doors.push_back(std::make_unique<DoorProcess>(
            std::vector<std::string>{bin, "door.cfg", "--node", node, "--drop", dir.path() + "/drop-" + name, "--line",
                                     callers.back()->slave, "--run-dir", dir.path() + "/run", "--log",
                                     dir.path() + "/doors.log"},
            dir.path(), std::vector<std::pair<std::string, std::string>>{}, std::map<int, int>{}));
    };
    start("HOLDER", "2");
    ASSERT_NE(callers[0]->read_for(10, "Press any key").find("Press any key"), std::string::npos)
        << doors[0]->console();
    // Node 1: a socket whose door is gone; node 3: a file of no door.
    const int stale = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s/run/node1", dir.path().c_str());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(stale);
    dir.write("run/node3", "");
    for (size_t i = 1; i < std::size(names); i++)
        start(names[i], "auto");
    for (size_t i = 1; i < std::size(names); i++) {
        EXPECT_NE(callers[i]->read_for(10, "Press any key").find("Press any key"), std::string::npos)
            << names[i] << ": " << doors[i]->console();
    }
    EXPECT_EQ(names_in(dir.path() + "/run"),
              (std::vector<std::string>{"node1", "node2", "node3", "node4", "node5", "node6"}));
    EXPECT_EQ(listener(dir.path() + "/run/node2"), doors[0]->pid()) << "the live door keeps its node";
    const std::string log = dir.read("doors.log");
    std::set<int> taken;
    for (size_t i = 1; i < std::size(names); i++) {
        const int node = node_in_log(log, std::string(names[i]) + " GUEST");
        taken.insert(node);
        EXPECT_EQ(listener(dir.path() + "/run/node" + std::to_string(node)), doors[i]->pid()) << names[i];
    }
    EXPECT_EQ(taken, (std::set<int>{1, 3, 4, 5, 6})) << log;
    for (auto& c : callers)
        c->hang_up();
    for (auto& d : doors)
        EXPECT_EQ(d->wait(10), 0) << d->console();
}

// Another process that holds the run directory's turn and never lets it go
// (a member of its group can) does not keep a door from starting.
TEST(Nodes, AutoIsNotHeldUpByATurnNeverGivenBack)
{
    TempDir dir;
    dir.write("door.cfg", "RBBS\n" + dir.path() + "/drop\nSysop Sam\nThe Board\n0\n");
    dir.mkdir("drop");
    dir.write("drop/DORINFO1.DEF", dorinfo("JANE", "FIRST", "1", "30"));
    dir.mkdir("run");
    const int run = open((dir.path() + "/run").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(run, LOCK_EX), 0);
    PtyPair caller;
    DoorProcess door({bin, "door.cfg", "--node", "auto", "--line", caller.slave, "--run-dir", dir.path() + "/run"},
                     dir.path(), {}, {});
    EXPECT_NE(caller.read_for(20, "Press any key").find("Press any key"), std::string::npos) << door.console();
    EXPECT_EQ(listener(dir.path() + "/run/node1"), door.pid());
    close(run);
    caller.hang_up();
    EXPECT_EQ(door.wait(10), 0) << door.console();
}

}  // namespace
