// One configuration file for every node: three doors at once, each told
// its node, drop directory and caller's line on the command line, each
// with its own caller from its own DORINFOn.DEF in one shared directory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/files.h"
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

}  // namespace
