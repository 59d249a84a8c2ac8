// The session log (--log, KELVANE_LOG): what goes there when the door's
// standard error is the caller's line, and what the door refuses to open
// as a log. Nothing of it ever reaches the caller.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/door_run.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/tutorial_stream.h"

namespace {

// The caller on the door's own terminal: standard input, output and error
// and the controlling terminal, as BBSes that own the pseudo-terminal run it.
class TheLog : public ::testing::Test {
protected:
    TempDir dir;
    PtyPair line;
    int slave = -1;
    std::string received;

    void SetUp() override
    {
        dir.write("DOOR.SYS", door_sys("COM1:", "2400", "GR", "45", "1"));
        dir.write("door.cfg", "GAP\n" + dir.path() + "\nSysop Sam\nThe Board\n0\n");
        slave = open(line.slave.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
    }
    void TearDown() override { close(slave); }

    // Standard error the console's pipe, the sysop's, unless `error_on_line`.
    std::unique_ptr<DoorProcess> start(const std::vector<std::string>& args,
                                       const std::vector<std::pair<std::string, std::string>>& env = {},
                                       bool error_on_line = true)
    {
        std::vector<std::string> argv = {KELVANE_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::pair<std::string, std::string>> all = env;
        all.push_back({"KELVANE_COM1", "stdio"});
        all.push_back({"TERM", "xterm-256color"});
        std::map<int, int> fds = {{STDIN_FILENO, slave}, {STDOUT_FILENO, slave}};
        if (error_on_line)
            fds[STDERR_FILENO] = slave;
        return std::make_unique<DoorProcess>(argv, dir.path(), all, fds, STDIN_FILENO);
    }
    void until(const std::string& text)
    {
        received += line.read_for(10, text);
        ASSERT_NE(received.find(text), std::string::npos) << "waited for " << text << " in " << received;
    }
    // Both prompts answered: the caller's bytes are the whole tutorial's.
    void tutorial_to_its_end(DoorProcess& door)
    {
        until("Press any key to Continue...");
        line.write_all("x");
        until("I hope you enjoyed this little tutorial!");
        line.write_all("\r");
        until(stream_closing(true));
        EXPECT_EQ(door.wait(), 0) << door.console();
        received += line.read_for(0.3);
        EXPECT_EQ(received, stream_banner(true) + stream_help1("Sysop Sam", true) + stream_continue(true) +
                                stream_help2(true) + stream_continue(true) + stream_closing(true))
            << "the caller gets the tutorial's bytes and nothing else";
    }
    // The log's entries: what follows each line's stamp and node.
    std::vector<std::string> entries(const std::string& name)
    {
        std::vector<std::string> out;
        const std::string text = dir.read(name);
        for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
            const std::string l = text.substr(at, nl - at);
            const size_t node = l.find(" node 1: ");
            out.push_back(node == std::string::npos ? "(no stamp) " + l : l.substr(node + 9));
        }
        return out;
    }
};

// The caller hangs up: the console's lost-carrier message is in the log,
// whole and once, and no entry is empty.
TEST_F(TheLog, HangUpPutsCarrierLostInTheLog)
{
    auto door = start({"--log", dir.path() + "/kelvane.log", "door.cfg"});
    until("Press any key to Continue...");
    close(slave);
    slave = -1;
    line.hang_up();
    EXPECT_EQ(door->wait(), 0) << door->console();
    const std::vector<std::string> got = entries("kelvane.log");
    ASSERT_GE(got.size(), 3u) << dir.read("kelvane.log");
    int lost = 0;
    for (const std::string& e : got) {
        EXPECT_NE(e.find_first_not_of(' '), std::string::npos) << "an empty entry in " << dir.read("kelvane.log");
        EXPECT_EQ(e.find_first_of("\a\r"), std::string::npos) << e;
        lost += e == "Carrier Lost!!!!!";
    }
    EXPECT_EQ(lost, 1) << dir.read("kelvane.log");
    EXPECT_EQ(got.back(), "Kelvane: Jane Caller's session ended: carrier lost (exit code 0)");
}

// A launcher that runs the door on a pseudo-terminal with standard error on
// a pipe it forwards to the caller (Synchronet's translated standard I/O):
// with a log, all the door says is there and nothing is on the pipe, a
// start-up failure's message included; without one the pipe has it.
TEST_F(TheLog, StandardErrorOnAPipeGetsNothingWhenALogIsGiven)
{
    const std::string log = dir.path() + "/kelvane.log";
    {
        auto door = start({"door.cfg", "--log", log}, {}, false);
        tutorial_to_its_end(*door);
        EXPECT_EQ(door->console(), "") << "the pipe the caller would be shown";
        const std::vector<std::string> got = entries("kelvane.log");
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back(), "Kelvane: Jane Caller's session ended: the end of the tutorial (exit code 0)");
    }
    unlink(log.c_str());
    unlink((dir.path() + "/DOOR.SYS").c_str());
    {
        auto door = start({"door.cfg", "--log", log}, {}, false);
        EXPECT_EQ(door->wait(), 1);
        EXPECT_EQ(door->console(), "");
        EXPECT_EQ(line.read_for(0.3), "") << "nothing for the caller";
        const std::vector<std::string> got = entries("kelvane.log");
        ASSERT_EQ(got.size(), 2u) << "the message and what it means for the sysop: " << dir.read("kelvane.log");
        EXPECT_NE(got[0].find("DOOR.SYS not found!"), std::string::npos) << got[0];
        EXPECT_NE(got[1].find("looked up as"), std::string::npos) << got[1];
    }
    for (const std::string& given : {std::string(), dir.path() + "/no/such/dir/kelvane.log"}) {
        SCOPED_TRACE(given);
        auto door = start(given.empty() ? std::vector<std::string>{"door.cfg"}
                                        : std::vector<std::string>{"door.cfg", "--log", given},
                          {}, false);
        EXPECT_EQ(door->wait(), 1);
        EXPECT_NE(door->console().find("DOOR.SYS not found!"), std::string::npos)
            << "a log there is not: told on the pipe, the BBS's log: " << door->console();
    }
}

// The log given and standard error a terminal that is not the caller's
// (the sysop's): the door's words are in both.
TEST_F(TheLog, ATerminalOnStandardErrorGetsTheTextBesidesTheLog)
{
    PtyPair sysop;
    const int err = open(sysop.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(err, 0);
    std::vector<std::string> argv = {KELVANE_BIN, "door.cfg", "--log", dir.path() + "/kelvane.log"};
    DoorProcess door(argv, dir.path(), {{"KELVANE_COM1", "stdio"}, {"TERM", "xterm-256color"}},
                     {{STDIN_FILENO, slave}, {STDOUT_FILENO, slave}, {STDERR_FILENO, err}}, STDIN_FILENO);
    close(err);
    tutorial_to_its_end(door);
    const std::string said = "Kelvane: Jane Caller's session ended: the end of the tutorial (exit code 0)";
    EXPECT_NE(sysop.read_for(5, said).find(said), std::string::npos);
    EXPECT_EQ(entries("kelvane.log").back(), said);
}

// A log that cannot be written, with standard error the caller's line: the
// fault goes to the system log, and none of it to the caller.
TEST_F(TheLog, UnwritableLogIsNeverToldToTheCaller)
{
    auto door = start({"door.cfg"}, {{"KELVANE_LOG", dir.path() + "/no/such/dir/kelvane.log"}});
    tutorial_to_its_end(*door);
    EXPECT_EQ(received.find("cannot write the log"), std::string::npos) << received;
}

// The fault names the setting the sysop gave, its text shown safe.
TEST_F(TheLog, FaultNamesTheSettingGivenAndShowsNoControl)
{
    const std::string missing = dir.path() + "/no/such/dir/\x1b[2J.log";
    const std::string shown = dir.path() + "/no/such/dir/?[2J.log";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        std::string told;
    };
    for (const Case& c : {Case{{"--log", missing, "door.cfg"}, {}, "--log=" + shown},
                          Case{{"--log=" + missing, "door.cfg"}, {{"KELVANE_LOG", dir.path() + "/other.log"}},
                               "--log=" + shown},
                          Case{{"door.cfg"}, {{"KELVANE_LOG", missing}}, "KELVANE_LOG=" + shown}}) {
        SCOPED_TRACE(c.told);
        received.clear();
        auto door = start(c.args, c.env, false);
        tutorial_to_its_end(*door);
        EXPECT_NE(door->console().find("kelvane: cannot write the log " + c.told + ": No such file or directory\n"),
                  std::string::npos)
            << door->console();
    }
}

// A log at the file-size limit: the write fails and the kernel's SIGXFSZ
// with it; that is a log that cannot be written, told once, and the
// session goes on to its end.
TEST_F(TheLog, FileSizeLimitIsALogThatCannotBeWritten)
{
    const std::string log = dir.write("kelvane.log", std::string(4096, 'x') + "\n");
    rlimit was;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit limit = was;
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    auto door = start({"door.cfg"}, {{"KELVANE_LOG", log}}, false);  // the door takes the limit with it
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &was), 0);
    tutorial_to_its_end(*door);
    const std::string console = door->console();
    const std::string told = "kelvane: cannot write the log KELVANE_LOG=" + log + ": File too large\n";
    const size_t at = console.find(told);
    EXPECT_NE(at, std::string::npos) << console;
    EXPECT_EQ(console.find("cannot write the log", at + told.size()), std::string::npos) << "once: " << console;
}

// What may stand where the log is named, put there by anyone who may write
// its directory: a link to another file, a link to a file not there yet,
// a second name of another file. The door writes none of them, creates
// nothing through them, and says so once.
struct Planted {
    const char* name;
    const char* why;
};
class PlantedLog : public TheLog, public ::testing::WithParamInterface<Planted> {};

TEST_P(PlantedLog, IsRefusedAndNothingIsWrittenThroughIt)
{
    const std::string victim = dir.write("victim", "#!/bin/sh\necho the root's script\n");
    const std::string log = dir.path() + "/kelvane.log";
    const std::string kind = GetParam().name;
    if (kind == "symbolic_link")
        ASSERT_EQ(symlink(victim.c_str(), log.c_str()), 0);
    else if (kind == "dangling_link")
        ASSERT_EQ(symlink((dir.path() + "/not-yet").c_str(), log.c_str()), 0);
    else
        ASSERT_EQ(link(victim.c_str(), log.c_str()), 0);
    auto door = start({"door.cfg"}, {{"KELVANE_LOG", log}}, false);  // the refusal is told on standard error
    tutorial_to_its_end(*door);
    EXPECT_EQ(dir.read("victim"), "#!/bin/sh\necho the root's script\n");
    struct stat st;
    EXPECT_NE(lstat((dir.path() + "/not-yet").c_str(), &st), 0) << "made through the link";
    const std::string console = door->console();
    const std::string told = "kelvane: cannot write the log KELVANE_LOG=" + log + ": " + GetParam().why + "\n";
    const size_t at = console.find(told);
    EXPECT_NE(at, std::string::npos) << console;
    EXPECT_EQ(console.find("cannot write the log", at + told.size()), std::string::npos) << "once: " << console;
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedLog,
    ::testing::Values(Planted{"symbolic_link", "a symbolic link"}, Planted{"dangling_link", "a symbolic link"},
                      Planted{"hard_link", "a link to a file of other names"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
