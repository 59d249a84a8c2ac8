// Watching a running door from another terminal: `kelvane --watch NODE`
// shows the sysop's screen as the door's own console would, sends the
// sysop's keys, detaches with Ctrl-], and never holds the door up.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "tests/e2e/remote_caller.h"

namespace {

const std::string PROMPT = "Press any key to Continue...";
const std::string SECOND_PAGE = "Of these, you need";

std::function<Cells()> cells_of(Tmux& pane)
{
    return [&pane] { return pane.cells(); };
}

// This user's name, as the watcher says whose door it is.
std::string me()
{
    const passwd* pw = getpwuid(geteuid());
    return pw ? pw->pw_name : std::to_string(geteuid());
}

// A DOOR.SYS for Jane Caller on node 3.
std::string node3_drop()
{
    return door_sys("COM1:", "2400", "GR", "45", "3");
}

// The wrapper that leaves the door's process id in door.pid.
const std::string AS_DOOR_PID = "sh -c 'echo $$ > door.pid; exec \"$@\"' door";

class Watch : public RemoteCaller {
protected:
    std::string run_dir() const { return dir.path() + "/run"; }
    std::string env() const { return "KELVANE_RUN_DIR=" + shell_quote(run_dir()); }
    std::unique_ptr<Tmux> door_pane;  // the terminal the door was started in

    // The door on node 3 with a caller on a pseudo-terminal: headless (no
    // terminal of its own, as a BBS daemon starts it) unless told.
    void start_door(bool headless = true, const std::string& door_env = "")
    {
        start(node3_drop(), "0", "", env() + " " + door_env,
              headless ? "door.cfg </dev/null >door.out 2>door.err" : "door.cfg 2>door.err", AS_DOOR_PID);
        door_pane = std::move(sysop);
        until(PROMPT);
    }
    // `kelvane --watch <args>` in a pane of its own; WATCH-EXIT=<code> after.
    std::unique_ptr<Tmux> watcher(const std::string& args = "3", const std::string& wrapper = "")
    {
        return std::make_unique<Tmux>("cd " + shell_quote(dir.path()) + " && before=$(stty -g) && " + env() + " " +
                                      wrapper + " " + shell_quote(KELVANE_BIN) + " --watch " + args +
                                      "; code=$?; [ \"$before\" = \"$(stty -g)\" ] && echo TTY-RESTORED; "
                                      "echo WATCH-EXIT=$code");
    }
    // `who` (a setpriv) is kept out of node 3 by the run directory's modes,
    // and once they let everyone in, by the door itself; the door goes on.
    void refused_by_mode_then_by_the_door(const std::string& who)
    {
        auto by_mode = watcher("3", who);
        ASSERT_TRUE(by_mode->wait_for("WATCH-EXIT=1")) << by_mode->screen_text();
        EXPECT_NE(by_mode->history_text().find("Permission denied"), std::string::npos) << by_mode->screen_text();
        refused_by_the_door(who);
        caller.write_all("x");
        until(SECOND_PAGE);
    }
    void refused_by_the_door(const std::string& who)
    {
        chmod(run_dir().c_str(), 0755);
        chmod((run_dir() + "/node3").c_str(), 0666);
        auto by_door = watcher("3", who);
        ASSERT_TRUE(by_door->wait_for("WATCH-EXIT=1")) << by_door->screen_text();
        EXPECT_NE(by_door->history_text().find("the door on node3 refused to be watched"), std::string::npos)
            << by_door->screen_text();
    }
    bool socket_there(const std::string& name = "node3")
    {
        struct stat st;
        return lstat((run_dir() + "/" + name).c_str(), &st) == 0;
    }
};

// The whole life of a watch: the screen, a key, Ctrl-], a second watch, the end.
TEST_F(Watch, HeadlessDoorIsWatchedDetachedAndWatchedAgain)
{
    start_door();
    ASSERT_TRUE(socket_there());
    sysop = watcher();
    ASSERT_TRUE(sysop->wait_for("Jane Caller")) << sysop->screen_text();
    EXPECT_TRUE(sysop->wait_for("Time Left:  45")) << sysop->screen_text();
    expect_sysop_sees_what_caller_sees("at the first prompt");

    caller.write_all("x");
    until(SECOND_PAGE);
    until(PROMPT);
    expect_sysop_sees_what_caller_sees("on the second page");

    sysop->keys("F7");
    EXPECT_TRUE(sysop->wait_for("Time Left:  50")) << sysop->screen_text();

    sysop->keys("C-]");
    ASSERT_TRUE(sysop->wait_for("WATCH-EXIT=0")) << sysop->screen_text();
    EXPECT_NE(sysop->history_text().find("Detached from the door of user " + me() + " on node3."), std::string::npos) << sysop->screen_text();
    EXPECT_NE(sysop->history_text().find("Attached to the door of user " + me() + " on node3."), std::string::npos)
        << sysop->history_text();
    EXPECT_NE(sysop->history_text().find("TTY-RESTORED"), std::string::npos) << sysop->screen_text();
    EXPECT_EQ(sysop->format("#{alternate_on} #{keypad_cursor_flag} #{keypad_flag}"), "0 0 0");

    // Again: the door went on untouched. The door's settings in the
    // watcher's environment leave its terminal its own.
    sysop = watcher("3", "KELVANE_CONSOLE=/dev/null KELVANE_COM1=stdio");
    ASSERT_TRUE(sysop->wait_for("Time Left:  50")) << sysop->screen_text();
    expect_sysop_sees_what_caller_sees("watched again");
    sysop->keys("F9");
    ASSERT_TRUE(sysop->wait_for("WATCH-EXIT=0")) << sysop->screen_text();
    EXPECT_NE(sysop->history_text().find("The door of user " + me() + " on node3 has ended."), std::string::npos) << sysop->screen_text();
    ASSERT_TRUE(door_pane->wait_for("EXIT=0")) << door_pane->screen_text();
    EXPECT_FALSE(socket_there());
}

// Alt-D from a watcher: the shell runs in the watcher's terminal, the
// caller waits, and both screens come back afterwards.
TEST_F(Watch, ShellRunsInTheWatchersTerminal)
{
    start_door(true, "KELVANE_SHELL=/bin/false");  // allowed here; the watcher runs its own
    sysop = watcher("3", "SHELL=/bin/sh ENV= PS1='sysop> '");
    ASSERT_TRUE(sysop->wait_for("Jane Caller")) << sysop->screen_text();
    sysop->keys("M-d");
    until("Your sysop has dropped to DOS.....");
    ASSERT_TRUE(sysop->wait_for("sysop>")) << sysop->screen_text();
    EXPECT_TRUE(sysop->wait_for("Type EXIT to return to the door.....")) << sysop->screen_text();
    sysop->type("tty > shell.tty");
    sysop->keys("Enter");
    sysop->type("exit");
    sysop->keys("Enter");
    until("\x1b[2J");  // the caller's screen rebuilt
    ASSERT_TRUE(sysop->wait_for("Jane Caller")) << sysop->screen_text();
    EXPECT_EQ(dir.read("shell.tty"), sysop->format("#{pane_tty}") + "\n");
    sysop->keys("F7");
    EXPECT_TRUE(sysop->wait_for("Time Left:  50")) << "keys are sysop keys again";
    sysop->keys("F9");
    EXPECT_TRUE(sysop->wait_for("WATCH-EXIT=0")) << sysop->screen_text();
}

// The door's own terminal and two watchers at once: one screen, cell for cell.
TEST_F(Watch, TwoWatchersAndTheDoorsOwnTerminalShowTheSameScreen)
{
    start_door(false);
    auto first = watcher();
    auto second = watcher();
    ASSERT_TRUE(first->wait_for("Jane Caller")) << first->screen_text();
    ASSERT_TRUE(second->wait_for("Jane Caller")) << second->screen_text();
    expect_same_screen(cells_of(*door_pane), cells_of(*first), 25, "first watcher, first prompt");
    expect_same_screen(cells_of(*door_pane), cells_of(*second), 25, "second watcher, first prompt");
    caller.write_all("x");
    until(SECOND_PAGE);
    until(PROMPT);
    second->keys("Home");  // the key help, on every screen
    ASSERT_TRUE(door_pane->wait_for("F10")) << door_pane->screen_text();
    expect_same_screen(cells_of(*door_pane), cells_of(*first), 25, "first watcher, key help");
    expect_same_screen(cells_of(*door_pane), cells_of(*second), 25, "second watcher, key help");
    door_pane->keys("F9");
    EXPECT_TRUE(first->wait_for("WATCH-EXIT=0")) << first->screen_text();
    EXPECT_TRUE(second->wait_for("WATCH-EXIT=0")) << second->screen_text();
}

// A watcher that stops reading holds nothing up: the caller gets a long
// screen file nonstop, and the watcher catches up when it goes on.
TEST_F(Watch, StoppedWatcherDoesNotHoldTheDoor)
{
    std::string long_file;
    for (int i = 0; i < 3000; i++)
        long_file += "Line " + std::to_string(i) + " of a long screen file, long enough to fill the line.\r\n";
    dir.write("help1.asc", long_file);
    dir.write("help1.ans", long_file);
    start(node3_drop(), "0", "", env(), "door.cfg </dev/null >door.out 2>door.err");
    door_pane = std::move(sysop);
    until("<N>onstop or <ENTER> for more? ");
    sysop = std::make_unique<Tmux>("exec env " + env() + " " + shell_quote(KELVANE_BIN) + " --watch 3");
    ASSERT_TRUE(sysop->wait_for("Jane Caller")) << sysop->screen_text();
    const pid_t watcher_pid = pid_t(std::stol(sysop->format("#{pane_pid}")));
    ASSERT_EQ(kill(watcher_pid, SIGSTOP), 0);
    caller.write_all("N");
    until("Line 2999 of a long screen file");
    until(PROMPT);
    ASSERT_EQ(kill(watcher_pid, SIGCONT), 0);
    expect_sysop_sees_what_caller_sees("after the watcher went on");
    caller.hang_up();
    EXPECT_TRUE(door_pane->wait_for("EXIT=")) << door_pane->screen_text();
}

// On 24 rows the watcher keeps both status rows, as the door's console does.
TEST_F(Watch, TwentyFourRowsKeepTheStatusBar)
{
    start_door();
    sysop = std::make_unique<Tmux>("exec env " + env() + " " + shell_quote(KELVANE_BIN) + " --watch 3",
                                   "tmux-256color", 80, 24);
    ASSERT_TRUE(sysop->wait_for("Time Left:  45")) << sysop->screen_text();
    const std::vector<std::string> rows = sysop->rows();
    EXPECT_NE(rows[22].find("Jane Caller"), std::string::npos) << sysop->screen_text();
    EXPECT_NE(rows[23].find("Time Left:  45"), std::string::npos) << sysop->screen_text();
    EXPECT_NE(rows[0].find("Where to get LHA"), std::string::npos) << "the top row is out of view";
}

// Without a node: the running doors and their callers.
TEST_F(Watch, ListsTheRunningDoors)
{
    start_door();
    auto list = watcher("");
    ASSERT_TRUE(list->wait_for("WATCH-EXIT=0")) << list->screen_text();
    EXPECT_NE(list->history_text().find("node3  Jane Caller"), std::string::npos) << list->screen_text();
    caller.hang_up();
    ASSERT_TRUE(door_pane->wait_for("EXIT=")) << door_pane->screen_text();
    auto none = watcher("");
    ASSERT_TRUE(none->wait_for("WATCH-EXIT=0")) << none->screen_text();
    EXPECT_NE(none->history_text().find("No door is running"), std::string::npos) << none->screen_text();
    auto gone = watcher("3");
    ASSERT_TRUE(gone->wait_for("WATCH-EXIT=1")) << gone->screen_text();
    EXPECT_NE(gone->history_text().find("no door is running as node3"), std::string::npos) << gone->screen_text();
}

// The directory is the user's alone, the socket too; and past the modes,
// a peer of another user id is refused by the door itself.
TEST_F(Watch, AnotherUserIsRefused)
{
    start_door();
    struct stat st;
    ASSERT_EQ(stat(run_dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((run_dir() + "/node3").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    if (geteuid() != 0)
        GTEST_SKIP() << "another user id needs root";
    chmod(dir.path().c_str(), 0755);
    const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    refused_by_mode_then_by_the_door(nobody);
}

// Packets that are no key are ignored; a key among them is the sysop's.
TEST_F(Watch, OnlyKeysAreTaken)
{
    start_door();
    sysop = watcher();
    ASSERT_TRUE(sysop->wait_for("Time Left:  45")) << sysop->screen_text();
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s/node3", run_dir().c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const std::vector<std::string> junk = {std::string("K\x44", 2), std::string("K\0\x43\0", 4), std::string("X\0A", 3),
                                           "S" + std::string(4004, 'x'), std::string(70000, 'K'), std::string("T\0A", 3)};
    for (const std::string& p : junk)
        send(fd, p.data(), p.size(), MSG_NOSIGNAL);
    ASSERT_EQ(send(fd, "K\0\x41", 3, MSG_NOSIGNAL), 3);  // F7
    EXPECT_TRUE(sysop->wait_for("Time Left:  50")) << sysop->screen_text();
    close(fd);
    caller.write_all("x");
    until(SECOND_PAGE);
    EXPECT_NE(sysop->screen_text().find("Time Left:  50"), std::string::npos) << "no F6 or F9 came of the junk";
}

struct Ending {
    const char* name;
    int sig;  // 0: the caller hangs up
};
class WatchEnding : public Watch, public ::testing::WithParamInterface<Ending> {};

// The socket goes with the door, however it ends; the watcher says so.
TEST_P(WatchEnding, RemovesTheSocket)
{
    start_door();
    sysop = watcher();
    ASSERT_TRUE(sysop->wait_for("Jane Caller")) << sysop->screen_text();
    if (GetParam().sig) {
        ASSERT_EQ(kill(pid_t(std::stol(dir.read("door.pid"))), GetParam().sig), 0);
    } else {
        caller.hang_up();
    }
    ASSERT_TRUE(door_pane->wait_for("EXIT=")) << door_pane->screen_text();
    EXPECT_FALSE(socket_there());
    ASSERT_TRUE(sysop->wait_for("WATCH-EXIT=0")) << sysop->screen_text();
    EXPECT_NE(sysop->history_text().find("The door of user " + me() + " on node3 has ended."), std::string::npos) << sysop->screen_text();
    if (!GetParam().sig) {
        EXPECT_NE(sysop->history_text().find("Carrier Lost!!!!!"), std::string::npos) << sysop->screen_text();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WatchEnding,
    ::testing::Values(Ending{"hang_up", 0}, Ending{"TERM", SIGTERM}, Ending{"HUP", SIGHUP}, Ending{"INT", SIGINT},
                      Ending{"ABRT_sent", SIGABRT}, Ending{"SEGV_sent", SIGSEGV}),
    [](const auto& info) { return std::string(info.param.name); });

// A socket left by a door that is gone is replaced; a live door's never is.
TEST_F(Watch, StaleSocketReplacedLiveOneKept)
{
    ::mkdir(run_dir().c_str(), 0700);
    const int stale = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s/node3", run_dir().c_str());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(stale);  // bound, never listened on: as a door killed outright leaves it
    start_door();
    sysop = watcher();
    ASSERT_TRUE(sysop->wait_for("Jane Caller")) << sysop->screen_text();

    PtyPair line;  // a second door that also calls itself node 3
    auto second = std::make_unique<Tmux>("cd " + shell_quote(dir.path()) + " && " + env() +
                                         " KELVANE_COM1=" + shell_quote(line.slave) + " " +
                                         shell_quote(KELVANE_BIN) + " door.cfg </dev/null >/dev/null 2>&1");
    ASSERT_NE(line.read_for(10, PROMPT).find(PROMPT), std::string::npos);
    auto list = watcher("");
    ASSERT_TRUE(list->wait_for("WATCH-EXIT=0")) << list->screen_text();
    EXPECT_NE(list->history_text().find("node3  Jane Caller"), std::string::npos) << list->screen_text();
    EXPECT_NE(list->history_text().find("node3-"), std::string::npos) << list->screen_text();
    EXPECT_TRUE(sysop->wait_for("Jane Caller")) << "the first door's watch goes on";
    sysop->keys("F7");
    EXPECT_TRUE(sysop->wait_for("Time Left:  50")) << sysop->screen_text();
}

struct BadPlace {
    const char* name;
    const char* run_dir;  // relative to the door's directory
    const char* told;
};
class UnwatchableDoor : public Watch, public ::testing::WithParamInterface<BadPlace> {};

// Told once on standard error; the session goes on.
TEST_P(UnwatchableDoor, IsToldAndGoesOn)
{
    dir.write("a-file", "");
    std::string place = GetParam().run_dir;
    if (place == "long")
        place = std::string(120, 'd');
    start(node3_drop(), "0", "", "KELVANE_RUN_DIR=" + shell_quote(place),
          "door.cfg </dev/null >door.out 2>door.err");
    door_pane = std::move(sysop);
    until(PROMPT);
    caller.write_all("x");
    until(SECOND_PAGE);
    caller.hang_up();
    ASSERT_TRUE(door_pane->wait_for("EXIT=")) << door_pane->screen_text();
    const std::string err = dir.read("door.err");
    const std::string told = "kelvane: this door cannot be watched: ";
    EXPECT_NE(err.find(told), std::string::npos) << err;
    EXPECT_NE(err.find(GetParam().told), std::string::npos) << err;
    EXPECT_EQ(err.find(told), err.rfind(told)) << "told once: " << err;
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwatchableDoor,
    ::testing::Values(BadPlace{"cannot_be_made", "a-file/run", "cannot make a-file/run: Not a directory"},
                      BadPlace{"a_file", "a-file", "a-file is not a directory"},
                      BadPlace{"too_long_for_a_socket", "long", "is too long for a socket's name"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- across users -----------------------------------------------------------------

constexpr uid_t BBS_UID = 65534;  // the BBS's user runs the door
constexpr gid_t SYSOPS_GID = 100;  // the run directory's group: the sysops
const std::string AS_BBS = "setpriv --reuid=65534 --regid=100 --clear-groups";
const std::string AS_MEMBER = "setpriv --reuid=1 --regid=1 --groups=100";
const std::string AS_OUTSIDER = "setpriv --reuid=2 --regid=2 --clear-groups";

class AcrossUsers : public Watch {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "other user ids need root";
        chmod(dir.path().c_str(), 0755);
        chmod(caller.slave.c_str(), 0666);
    }
    // The run directory the BBS's user owns, its group the sysops'.
    void run_dir_of_the_bbs(mode_t mode)
    {
        ASSERT_EQ(::mkdir(run_dir().c_str(), mode), 0);
        ASSERT_EQ(chown(run_dir().c_str(), BBS_UID, SYSOPS_GID), 0);
        ASSERT_EQ(chmod(run_dir().c_str(), mode), 0);
    }
    // The door said why it has no socket, and has none.
    void door_refused_the_run_directory()
    {
        EXPECT_FALSE(socket_there());
        const std::string err = dir.read("door.err");
        EXPECT_NE(err.find("kelvane: this door cannot be watched: " + run_dir() +
                           " can be written by users outside the door's user and group"),
                  std::string::npos)
            << err;
    }
    // The door as the BBS's user, headless.
    void start_bbs_door()
    {
        start(node3_drop(), "0", "", env(), "door.cfg </dev/null >door.out 2>door.err", AS_DOOR_PID + " " + AS_BBS);
        door_pane = std::move(sysop);
        until(PROMPT);
    }
};

// A member of the run directory's group watches the BBS's door; a user
// outside it is refused by the directory's modes, and past them by the
// door itself.
TEST_F(AcrossUsers, TheGroupWatchesOthersAreRefused)
{
    run_dir_of_the_bbs(0750);
    start_bbs_door();
    struct stat st;
    ASSERT_EQ(stat((run_dir() + "/node3").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(st.st_gid, SYSOPS_GID);
    EXPECT_EQ(st.st_uid, BBS_UID);

    sysop = watcher("3", AS_MEMBER);
    ASSERT_TRUE(sysop->wait_for("Time Left:  45")) << sysop->screen_text();
    expect_sysop_sees_what_caller_sees("a member of the group");
    sysop->keys("F7");
    EXPECT_TRUE(sysop->wait_for("Time Left:  50")) << sysop->screen_text();
    sysop->keys("C-]");
    ASSERT_TRUE(sysop->wait_for("WATCH-EXIT=0")) << sysop->screen_text();

    refused_by_mode_then_by_the_door(AS_OUTSIDER);
}

// The list of a user outside the group says why it saw no door there.
TEST_F(AcrossUsers, TheListSaysWhyItCannotSeeTheDoors)
{
    run_dir_of_the_bbs(0750);
    start_bbs_door();
    auto outside = watcher("", AS_OUTSIDER);
    ASSERT_TRUE(outside->wait_for("WATCH-EXIT=0")) << outside->screen_text();
    EXPECT_NE(outside->history_text().find("No door is running (" + run_dir() + ": Permission denied)."),
              std::string::npos)
        << outside->screen_text();
    auto member = watcher("", AS_MEMBER);
    ASSERT_TRUE(member->wait_for("WATCH-EXIT=0")) << member->screen_text();
    EXPECT_NE(member->history_text().find("node3  Jane Caller"), std::string::npos) << member->screen_text();
    caller.hang_up();
    ASSERT_TRUE(door_pane->wait_for("EXIT=")) << door_pane->screen_text();
}

// Without the group's access the group is refused too.
TEST_F(AcrossUsers, APrivateRunDirectoryKeepsTheGroupOut)
{
    run_dir_of_the_bbs(0700);
    start_bbs_door();
    struct stat st;
    ASSERT_EQ(stat((run_dir() + "/node3").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    refused_by_the_door(AS_MEMBER);
}

// A run directory everyone can write (a shared temporary one) is refused
// by the door and by the watcher.
TEST_F(AcrossUsers, ARunDirectoryOthersCanWriteIsRefused)
{
    ASSERT_EQ(::mkdir(run_dir().c_str(), 0777), 0);
    ASSERT_EQ(chmod(run_dir().c_str(), 01777), 0);
    start_bbs_door();
    door_refused_the_run_directory();
    auto list = watcher("");
    ASSERT_TRUE(list->wait_for("WATCH-EXIT=0")) << list->screen_text();
    EXPECT_NE(list->history_text().find("not watching there: " + run_dir() + " can be written by"), std::string::npos)
        << list->screen_text();
}

// With no run directory of the user's own, the system's is the default, for
// the door and for its watchers; it is the package's to make, so here it is
// made in a mount namespace of the test's own.
TEST_F(AcrossUsers, TheSystemRunDirectoryIsTheDefault)
{
    if (system("unshare --mount true 2>/dev/null") != 0)
        GTEST_SKIP() << "no mount namespace";
    dir.mkdir("Node1");
    dir.write("Node1/door.sys", node3_drop());
    dir.write("door.cfg", "gap\n" + dir.path() + "/node1\nSysop Sam\nThe Board\n0\n");
    const std::string unset = "env -u KELVANE_RUN_DIR -u XDG_RUNTIME_DIR ";
    const std::string script =
        "mount -t tmpfs tmpfs /run && mkdir /run/kelvane && chgrp 100 /run/kelvane && chmod 2770 /run/kelvane && "
        "(" + unset + "KELVANE_COM1=" + caller.slave + " " + AS_BBS + " " + KELVANE_BIN +
        " door.cfg </dev/null >door.out 2>door.err &) && "
        "for i in $(seq 100); do [ -S /run/kelvane/node3 ] && break; sleep 0.1; done; " +
        unset + AS_MEMBER + " " + KELVANE_BIN + " --watch; echo LIST-EXIT=$?";
    Tmux list("cd " + shell_quote(dir.path()) + " && unshare --mount sh -c " + shell_quote(script));
    until(PROMPT);
    ASSERT_TRUE(list.wait_for("LIST-EXIT=0")) << list.screen_text();
    EXPECT_NE(list.history_text().find("node3  Jane Caller  0 min  serial device " + caller.slave), std::string::npos)
        << list.history_text();
    EXPECT_NE(list.history_text().find("(/run/kelvane)"), std::string::npos) << list.history_text();
    caller.hang_up();
}

// A socket in a trusted directory, listened on by a process of another
// user: a fake door. It is found by `accept` as the key is typed.
class FakeDoor {
public:
    // Listens at `path` as `uid`, and sends `info` to each who connects.
    FakeDoor(const std::string& path, uid_t uid, const std::string& info)
    {
        int ready[2];
        if (pipe(ready) != 0)
            abort();
        pid_ = fork();
        if (pid_ == 0) {
            if (setgid(uid) != 0 || setuid(uid) != 0)
                _exit(2);
            const int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
            sockaddr_un a = {};
            a.sun_family = AF_UNIX;
            snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
            if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0)
                _exit(3);
            if (write(ready[1], "r", 1) != 1)
                _exit(4);
            for (;;) {
                const int c = accept(s, nullptr, nullptr);
                if (c >= 0 && send(c, info.data(), info.size(), MSG_NOSIGNAL) >= 0) {
                    char key[16];
                    while (recv(c, key, sizeof key, 0) > 0)
                        if (write(ready[1], "k", 1) != 1)  // a key reached the fake
                            _exit(5);
                }
                if (c >= 0)
                    close(c);
            }
        }
        close(ready[1]);
        events_ = ready[0];
        char r = 0;
        ready_ = read(events_, &r, 1) == 1 && r == 'r';
    }
    ~FakeDoor()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(events_);
    }
    bool ready() const { return ready_; }
    bool got_keys()
    {
        pollfd p = {events_, POLLIN, 0};
        return poll(&p, 1, 200) == 1;
    }

private:
    pid_t pid_ = -1;
    int events_ = -1;
    bool ready_ = false;
};

constexpr char FAKE_INFO_BYTES[] = "IJane \x1b]2;pwned\x07" "Caller\0local\0" "0";
const std::string FAKE_INFO(FAKE_INFO_BYTES, sizeof FAKE_INFO_BYTES);

// A run directory of another user's, though nobody else may write it:
// its owner could replace the door's socket, so the door refuses it.
TEST_F(AcrossUsers, ARunDirectoryOfAnotherUserIsRefused)
{
    run_dir_of_the_bbs(0755);
    start(node3_drop(), "0", "", env(), "door.cfg </dev/null >door.out 2>door.err", AS_DOOR_PID);
    door_pane = std::move(sysop);
    until(PROMPT);
    door_refused_the_run_directory();
}

// A fake door of another user, its socket put where only trusted doors
// are: the watcher refuses it, the list shows it as refused, and a real
// door asked to take its name says so instead of taking another.
TEST_F(AcrossUsers, AnotherUsersDoorIsNotTrusted)
{
    ASSERT_EQ(::mkdir(run_dir().c_str(), 0700), 0);
    const std::string its_own = dir.path() + "/fake";
    ASSERT_EQ(::mkdir(its_own.c_str(), 0700), 0);
    ASSERT_EQ(chown(its_own.c_str(), BBS_UID, BBS_UID), 0);
    FakeDoor fake(its_own + "/node3", BBS_UID, FAKE_INFO);
    ASSERT_TRUE(fake.ready());
    ASSERT_EQ(rename((its_own + "/node3").c_str(), (run_dir() + "/node3").c_str()), 0);

    sysop = watcher("3");
    ASSERT_TRUE(sysop->wait_for("WATCH-EXIT=1")) << sysop->screen_text();
    EXPECT_NE(sysop->history_text().find("not watching node3: its door runs as user 65534, whom " + run_dir() +
                                         " does not trust"),
              std::string::npos)
        << sysop->screen_text();
    EXPECT_FALSE(fake.got_keys());
    auto list = watcher("");
    ASSERT_TRUE(list->wait_for("WATCH-EXIT=0")) << list->screen_text();
    EXPECT_EQ(list->history_text().find("Jane"), std::string::npos) << list->screen_text();
    EXPECT_NE(list->history_text().find("does not trust"), std::string::npos) << list->screen_text();

    start(node3_drop(), "0", "", env(), "door.cfg </dev/null >door.out 2>door.err", AS_DOOR_PID);
    door_pane = std::move(sysop);
    until(PROMPT);
    const std::string err = dir.read("door.err");
    EXPECT_NE(err.find("kelvane: this door cannot be watched: " + run_dir() +
                       "/node3 is taken by a running door of user 65534"),
              std::string::npos)
        << err;
    const std::string pid = dir.read("door.pid");
    EXPECT_FALSE(socket_there("node3-" + pid.substr(0, pid.find('\n'))));
}

// The list: every node with its caller, minutes on, line and process id,
// the caller's name with its control codes as glyphs.
TEST_F(Watch, ListShowsTheSessionAndNeverAControl)
{
    std::string drop = node3_drop();
    const size_t name = drop.find("Jane Caller");
    ASSERT_NE(name, std::string::npos);
    drop.replace(name, 11, "Jane \x1b]2;pwned\x07" "Caller");
    start(drop, "0", "", env(), "door.cfg </dev/null >door.out 2>door.err", AS_DOOR_PID);
    door_pane = std::move(sysop);
    until(PROMPT);
    auto list = watcher("");
    ASSERT_TRUE(list->wait_for("WATCH-EXIT=0")) << list->screen_text();
    const std::string pid = dir.read("door.pid");
    const std::string want = "node3  Jane \u2190]2;pwned\u2022Caller  0 min  serial device " + caller.slave +
                             "  pid " + pid.substr(0, pid.find('\n')) + "  user " + me() + "  (" + run_dir() + ")";
    EXPECT_NE(list->history_text().find(want), std::string::npos) << list->history_text();
    EXPECT_EQ(list->format("#{pane_title}").find("pwned"), std::string::npos) << "no control reached the terminal";
}

// Console text a door sends is shown, never obeyed; its bell still rings.
TEST_F(Watch, ADoorsTextIsShownAsGlyphs)
{
    ASSERT_EQ(::mkdir(run_dir().c_str(), 0700), 0);
    // A door of this user's own: trusted, whatever it sends.
    const int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s/node4", run_dir().c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(s, 1), 0);
    sysop = watcher("4");
    pollfd p = {s, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    const int c = accept(s, nullptr, nullptr);
    ASSERT_GE(c, 0);
    ASSERT_GT(send(c, FAKE_INFO.data(), FAKE_INFO.size(), 0), 0);
    const std::string text = "T\x1b]2;pwned\x07\x1b[2J\x1b" "c\nStill here\n";
    ASSERT_GT(send(c, text.data(), text.size(), 0), 0);
    close(c);
    close(s);
    ASSERT_TRUE(sysop->wait_for("WATCH-EXIT=0")) << sysop->screen_text();
    const std::string seen = sysop->history_text();
    EXPECT_NE(seen.find("\u2190]2;pwned\u2190[2J\u2190c\nStill here"), std::string::npos) << "the bell rings" << seen;
    EXPECT_NE(seen.find("The door of user " + me() + " on node4 has ended."), std::string::npos) << seen;
    EXPECT_EQ(sysop->format("#{pane_title}").find("pwned"), std::string::npos) << "no control reached the terminal";
}

// The temporary directory's fallback is the user's alone: with a bit for
// the group or the others it is refused.
class TemporaryFallback : public Watch, public ::testing::WithParamInterface<mode_t> {};

TEST_P(TemporaryFallback, WithGroupOrOtherBitsIsRefused)
{
    struct stat st;
    if (stat("/run/kelvane", &st) == 0)
        GTEST_SKIP() << "the system's run directory comes first";
    const std::string fallback = dir.path() + "/kelvane-" + std::to_string(geteuid());
    ASSERT_EQ(::mkdir(fallback.c_str(), 0700), 0);
    ASSERT_EQ(chmod(fallback.c_str(), GetParam()), 0);
    start(node3_drop(), "0", "", "env -u KELVANE_RUN_DIR -u XDG_RUNTIME_DIR TMPDIR=" + shell_quote(dir.path()),
          "door.cfg </dev/null >door.out 2>door.err");
    door_pane = std::move(sysop);
    until(PROMPT);
    const std::string err = dir.read("door.err");
    EXPECT_NE(err.find("kelvane: this door cannot be watched: " + fallback + " is not this user's own"),
              std::string::npos)
        << err;
    EXPECT_FALSE(socket_there());
    struct stat sock;
    EXPECT_NE(lstat((fallback + "/node3").c_str(), &sock), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, TemporaryFallback, ::testing::Values(0750, 0770, 0705, 0701, 0710),
                         [](const auto& info) {
                             char name[8];
                             snprintf(name, sizeof name, "mode%o", unsigned(info.param));
                             return std::string(name);
                         });

// A socket of this user's own that listens at `path`: a door to the watcher.
int listening(const std::string& path)
{
    const int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 1) != 0)
        return -1;
    return s;
}

// Only a node's name is looked for, never a path or a hidden name; what is
// refused is shown without its controls.
TEST_F(Watch, NoNodesNameIsRefused)
{
    ASSERT_EQ(::mkdir(run_dir().c_str(), 0700), 0);
    const int s = listening(run_dir() + "/.x");  // a live socket there all the same
    ASSERT_GE(s, 0);
    struct Case {
        std::string arg, shown;
    };
    for (const Case& c : {Case{"..", ".."}, Case{".x", ".x"}, Case{"\"$(printf '\\033[2J')\"", "?[2J"}}) {
        SCOPED_TRACE(c.shown);
        auto w = watcher(c.arg);
        ASSERT_TRUE(w->wait_for("WATCH-EXIT=1")) << w->screen_text();
        EXPECT_NE(w->history_text().find("kelvane: " + c.shown + " is no node's name"), std::string::npos)
            << w->history_text();
    }
    pollfd p = {s, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "a watcher connected to .x";
    close(s);
}

// A door sends the packet that runs the sysop's shell without being asked:
// the watcher runs none. After the watcher's own Alt-D it runs one.
TEST_F(Watch, ShellOnlyOnTheWatchersOwnAltD)
{
    ASSERT_EQ(::mkdir(run_dir().c_str(), 0700), 0);
    const std::string shell = dir.write("shell.sh", "#!/bin/sh\necho ran >> " + dir.path() + "/SHELL-RAN\n");
    chmod(shell.c_str(), 0755);
    const int s = listening(run_dir() + "/node4");
    ASSERT_GE(s, 0);
    sysop = watcher("4", "KELVANE_SHELL=" + shell_quote(shell));
    pollfd p = {s, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    const int c = accept(s, nullptr, nullptr);
    ASSERT_GE(c, 0);
    ASSERT_GT(send(c, FAKE_INFO.data(), FAKE_INFO.size(), 0), 0);
    const char run_shell = 'D';
    ASSERT_EQ(send(c, &run_shell, 1, 0), 1);
    // A screen after it: once the watcher shows it, it has taken the packet.
    std::string screen = "S";
    const std::string text = std::string("After the unasked shell").append(80 * 25 - 23, ' ');
    for (const char ch : text) {
        screen += ch;
        screen += '\x07';
    }
    screen += std::string("\x05\x00\x06\x07", 4);
    ASSERT_EQ(send(c, screen.data(), screen.size(), 0), ssize_t(screen.size()));
    ASSERT_TRUE(sysop->wait_for("After the unasked shell")) << sysop->screen_text();
    EXPECT_EQ(dir.read("SHELL-RAN"), "") << "a shell the watcher never asked for";

    sysop->keys("M-d");
    char key[16] = {};
    p = {c, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    ASSERT_EQ(recv(c, key, sizeof key, 0), 3);
    EXPECT_EQ(std::string(key, 3), std::string("K\0\x20", 3)) << "Alt-D";
    ASSERT_EQ(send(c, &run_shell, 1, 0), 1);
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    ASSERT_EQ(recv(c, key, sizeof key, 0), 1);
    EXPECT_EQ(key[0], 'd') << "the shell has ended";
    EXPECT_EQ(dir.read("SHELL-RAN"), "ran\n");
    close(c);
    close(s);
    EXPECT_TRUE(sysop->wait_for("WATCH-EXIT=0")) << sysop->screen_text();
}

}  // namespace
