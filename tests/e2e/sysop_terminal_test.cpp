// The real binary and the sysop's terminal: every ending signal gives it
// back, a signal started ignored stays ignored, a terminal that cannot show
// the screen is told so, and a small one still shows the status bar.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/door_run.h"

namespace {

const std::string RESET = "\x1b[0;37;40m";  // the exit handler's colours for an ANSI caller

struct SignalCase {
    const char* name;
    int sig;
};
class EndingSignal : public ::testing::TestWithParam<SignalCase> {};

// Raw mode, the alternate screen, the cursor-key and keypad modes all end
// with the door, and the caller's colours are reset.
TEST_P(EndingSignal, GivesTheTerminalBackAndResetsTheCaller)
{
    DoorRun door(KELVANE_BIN);
    door.start_remote(door_sys("COM1:", "2400"));
    ASSERT_TRUE(door.until("Press any key to Continue...")) << door.received;
    ASSERT_EQ(door.sysop->format("#{alternate_on} #{keypad_cursor_flag} #{keypad_flag}"), "1 1 1")
        << "the door's terminal modes are on";
    const size_t prompt_end = door.received.size();
    ASSERT_EQ(kill(door.pid(), GetParam().sig), 0);
    EXPECT_TRUE(door.until(RESET, 5));
    EXPECT_NE(door.received.find(RESET, prompt_end), std::string::npos) << "the caller is reset";
    const std::string text = door.ended_text();
    EXPECT_NE(text.find("EXIT=" + std::to_string(128 + GetParam().sig)), std::string::npos) << text;
    EXPECT_NE(text.find("TTY-RESTORED"), std::string::npos) << text;
    const std::string said = "Kelvane: Jane Caller's session ended: signal " + std::to_string(GetParam().sig) +
                             " (exit code " + std::to_string(128 + GetParam().sig) + ")";
    EXPECT_NE(text.find(said), std::string::npos) << "on the sysop's normal screen: " << text;
    EXPECT_EQ(door.sysop->format("#{alternate_on} #{keypad_cursor_flag} #{keypad_flag}"), "0 0 0");
}

INSTANTIATE_TEST_SUITE_P(Cases, EndingSignal,
    ::testing::Values(SignalCase{"TERM", SIGTERM}, SignalCase{"HUP", SIGHUP}, SignalCase{"INT", SIGINT},
                      SignalCase{"QUIT", SIGQUIT}, SignalCase{"USR1", SIGUSR1}, SignalCase{"USR2", SIGUSR2},
                      SignalCase{"ALRM", SIGALRM}, SignalCase{"XCPU", SIGXCPU}, SignalCase{"VTALRM", SIGVTALRM},
                      SignalCase{"PROF", SIGPROF}, SignalCase{"PWR", SIGPWR}, SignalCase{"TRAP", SIGTRAP},
                      SignalCase{"SYS", SIGSYS}, SignalCase{"XFSZ", SIGXFSZ}, SignalCase{"PIPE", SIGPIPE},
                      SignalCase{"SEGV_sent", SIGSEGV},
                      SignalCase{"ABRT_sent", SIGABRT}, SignalCase{"RTMIN", SIGRTMIN}),
    [](const auto& info) { return std::string(info.param.name); });

// A signal sent as soon as the door's program is loaded, while it is still
// starting (its handlers partly set, the line not yet open), ends it with
// 128 + the signal and the terminal as it was.
class StartupSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(StartupSignal, EndsWithItsCode)
{
    DoorRun door(KELVANE_BIN);
    door.start_remote(door_sys("COM1:", "2400"));
    const pid_t pid = door.pid();
    ASSERT_GT(pid, 0);
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    char* want = realpath(KELVANE_BIN, nullptr);
    ASSERT_NE(want, nullptr);
    bool loaded = false;
    for (int tries = 0; tries < 200000 && !loaded; tries++) {  // the inner shell has exec'd
        char got[4096];
        const ssize_t n = readlink(exe.c_str(), got, sizeof got - 1);
        loaded = n > 0 && std::string(got, size_t(n)) == want;
    }
    free(want);
    ASSERT_TRUE(loaded) << "the door's program was never loaded";
    ASSERT_EQ(kill(pid, GetParam().sig), 0);
    const std::string text = door.ended_text();
    EXPECT_NE(text.find("EXIT=" + std::to_string(128 + GetParam().sig)), std::string::npos) << text;
    EXPECT_NE(text.find("TTY-RESTORED"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupSignal,
    ::testing::Values(SignalCase{"TERM", SIGTERM}, SignalCase{"HUP", SIGHUP}, SignalCase{"RTMIN", SIGRTMIN + 2}),
    [](const auto& info) { return std::string(info.param.name); });

// `trap '' HUP` before the door: the BBS wants it to outlive a hang-up.
// The process's state letter in /proc (R, S, T...), or '?' once it is gone.
char state_of(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t at = all.rfind(") ");
    return at == std::string::npos || at + 2 >= all.size() ? '?' : all[at + 2];
}

bool until_state(pid_t pid, bool stopped)
{
    for (int tries = 0; tries < 200; tries++) {
        if ((state_of(pid) == 'T') == stopped)
            return true;
        usleep(50000);
    }
    return false;
}

// The local modes of the pane's terminal.
tcflag_t lflag_of(Tmux& pane)
{
    const int fd = open(pane.format("#{pane_tty}").c_str(), O_RDWR | O_NOCTTY);
    termios t = {};
    const bool ok = fd >= 0 && tcgetattr(fd, &t) == 0;
    if (fd >= 0)
        close(fd);
    return ok ? t.c_lflag : tcflag_t(~0u);
}

// As a job-control shell runs the door: in a process group of its own,
// in the foreground, beside a parent in the session that waits for its
// end (a stop of a group with no such parent is discarded).
std::string job_of(const TempDir& dir)
{
    const std::string path = dir.write("job", "#!/usr/bin/perl\n"
                                              "use POSIX;\n"
                                              "$SIG{TTOU} = 'IGNORE';\n"
                                              "my $pid = fork();\n"
                                              "if ($pid == 0) {\n"
                                              "    setpgid(0, 0);\n"
                                              "    tcsetpgrp(0, getpgrp());\n"
                                              "    $SIG{TTOU} = 'DEFAULT';\n"
                                              "    exec('" KELVANE_BIN "', @ARGV) or POSIX::_exit(127);\n"
                                              "}\n"
                                              "waitpid($pid, 0);\n"
                                              "my $st = $?;\n"
                                              "tcsetpgrp(0, getpgrp());\n"
                                              "exit($st & 127 ? 128 + ($st & 127) : $st >> 8);\n");
    chmod(path.c_str(), 0755);
    return path;
}

// The job's door: the one child of the job's process.
pid_t door_of(pid_t job)
{
    for (int tries = 0; tries < 100; tries++, usleep(50000)) {
        std::ifstream f("/proc/" + std::to_string(job) + "/task/" + std::to_string(job) + "/children");
        pid_t p = 0;
        if (f >> p && p > 0)
            return p;
    }
    return -1;
}

// The sysop's ^Z (SIGTSTP) stops the door with its terminal given back
// first, as for a program: cooked, the normal screen, the keypad modes
// off; continued, the door takes it back and paints it whole, and the
// session goes on.
TEST(StoppedDoor, GivesTheTerminalBackThenTakesItAgain)
{
    DoorRun door(KELVANE_BIN);
    door.bin = job_of(door.dir);
    door.start_remote(door_sys("COM1:", "2400"));
    ASSERT_TRUE(door.until("Press any key to Continue...")) << door.received;
    ASSERT_TRUE(door.sysop->wait_for("Jane Caller")) << door.sysop->screen_text();
    ASSERT_EQ(door.sysop->format("#{alternate_on} #{keypad_cursor_flag} #{keypad_flag}"), "1 1 1");
    EXPECT_EQ(lflag_of(*door.sysop) & (ICANON | ECHO), tcflag_t(0)) << "raw while the door has it";
    const pid_t pid = door_of(door.pid());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(until_state(pid, true)) << "the door did not stop";
    EXPECT_EQ(door.sysop->format("#{alternate_on} #{keypad_cursor_flag} #{keypad_flag}"), "0 0 0")
        << "the terminal given back before the stop";
    EXPECT_EQ(lflag_of(*door.sysop) & (ICANON | ECHO), tcflag_t(ICANON | ECHO)) << "cooked as found";
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    ASSERT_TRUE(until_state(pid, false));
    bool back = false;
    for (int tries = 0; tries < 100 && !back; tries++, usleep(50000))
        back = door.sysop->format("#{alternate_on} #{keypad_cursor_flag} #{keypad_flag}") == "1 1 1";
    EXPECT_TRUE(back) << "taken back when continued";
    EXPECT_EQ(lflag_of(*door.sysop) & (ICANON | ECHO), tcflag_t(0)) << "raw again";
    EXPECT_TRUE(door.sysop->wait_for("Jane Caller")) << door.sysop->screen_text();
    door.caller.write_all("x");
    EXPECT_TRUE(door.until("Of these, you need")) << door.received;
    door.sysop->keys("F9");  // the sysop's keys are read again: this one ends the session
    const std::string text = door.ended_text();
    EXPECT_NE(text.find("EXIT=0"), std::string::npos) << text;
    EXPECT_NE(text.find("TTY-RESTORED"), std::string::npos) << text;
}

TEST(IgnoredSignal, StaysIgnored)
{
    DoorRun door(KELVANE_BIN);
    door.start_remote(door_sys("COM1:", "2400"), "trap '' HUP");
    ASSERT_TRUE(door.until("Press any key to Continue..."));
    ASSERT_EQ(kill(door.pid(), SIGHUP), 0);
    usleep(500000);
    door.caller.write_all("x");
    EXPECT_TRUE(door.until("Of these, you need")) << "the door goes on";
    door.sysop->keys("F9");
    EXPECT_NE(door.ended_text().find("EXIT=0"), std::string::npos);
}

// A signal at the local logon's name prompt ends the door with 128 + it.
class PromptSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(PromptSignal, EndsWithItsCode)
{
    DoorRun door(KELVANE_BIN);
    door.start("door.cfg LOCAL");
    ASSERT_TRUE(door.sysop->wait_for("Please enter your name:")) << door.sysop->screen_text();
    ASSERT_EQ(kill(door.pid(), GetParam().sig), 0);
    const std::string text = door.ended_text();
    EXPECT_NE(text.find("EXIT=" + std::to_string(128 + GetParam().sig)), std::string::npos) << text;
    EXPECT_EQ(text.find("No name entered"), std::string::npos) << text;
    EXPECT_NE(text.find("TTY-RESTORED"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, PromptSignal,
    ::testing::Values(SignalCase{"TERM", SIGTERM}, SignalCase{"INT", SIGINT}, SignalCase{"HUP", SIGHUP}),
    [](const auto& info) { return std::string(info.param.name); });

// A terminal the door cannot show its screen on. Each is told in one line
// on standard error; a local session then ends at once, before its prompt.
struct ConsoleCase {
    const char* name;
    const char* term;      // empty: TERM unset
    const char* redirect;  // of standard output
    const char* why;
};
class UnusableTerminal : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(UnusableTerminal, LocalSessionEndsStartUp)
{
    DoorRun door(KELVANE_BIN);
    door.start(std::string("door.cfg LOCAL") + GetParam().redirect, "", GetParam().term);
    const std::string text = door.ended_text();
    const std::string out = door.dir.read("out.txt");
    EXPECT_NE(text.find(std::string("kelvane: cannot show the sysop's screen: ") + GetParam().why), std::string::npos)
        << text;
    EXPECT_NE((text + out).find("\u25a0 ERROR: A local session needs a terminal that shows the door's screen!"),
              std::string::npos)
        << text << out;
    EXPECT_EQ((text + out).find("Please enter your name"), std::string::npos);
    EXPECT_NE(text.find("EXIT=1"), std::string::npos) << text;
    EXPECT_NE(text.find("TTY-RESTORED"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableTerminal,
    ::testing::Values(ConsoleCase{"unset", "", "", "TERM is not set"},
                      ConsoleCase{"dumb", "dumb", "", "TERM=dumb cannot address the cursor"},
                      ConsoleCase{"unknown", "no-such-terminal", "",
                                  "the terminal type TERM=no-such-terminal is unknown"},
                      ConsoleCase{"output_to_a_file", "tmux-256color", " > out.txt",
                                  "standard output is not a terminal"}),
    [](const auto& info) { return std::string(info.param.name); });

// A remote caller is served all the same, the screen kept in memory.
TEST(UnusableTerminalRemote, CallerIsServed)
{
    DoorRun door(KELVANE_BIN);
    door.start_remote(door_sys("COM1:", "2400"), "", "dumb");
    ASSERT_TRUE(door.until("Press any key to Continue...")) << door.received;
    EXPECT_TRUE(door.sysop->wait_for("kelvane: cannot show the sysop's screen: TERM=dumb cannot address the cursor"));
    door.caller.hang_up();
    const std::string text = door.ended_text();
    EXPECT_NE(text.find("Carrier Lost!!!!!"), std::string::npos) << text;
    EXPECT_NE(text.find("EXIT=0"), std::string::npos) << text;
}

// Logged on locally in a terminal of the given size, at the first prompt.
void at_first_prompt(DoorRun& door, int cols, int rows)
{
    door.start("door.cfg LOCAL", "", "tmux-256color", cols, rows);
    ASSERT_TRUE(door.sysop->wait_for("Please enter your name:")) << door.sysop->screen_text();
    door.sysop->type("Small Screen");
    door.sysop->keys("Enter");
}

// 80 x 24: both status rows stay; the mirror's top row goes out of view.
TEST(SmallTerminal, TwentyFourRowsKeepTheStatusBar)
{
    DoorRun door(KELVANE_BIN);
    at_first_prompt(door, 80, 24);
    ASSERT_TRUE(door.sysop->wait_for("Press any key to Continue...")) << door.sysop->screen_text();
    const auto rows = door.sysop->rows();
    EXPECT_EQ(rows[22].substr(0, 13), " Small Screen") << "status row 24";
    EXPECT_EQ(rows[23].find("[HOME] For Help"), 32u) << "status row 25";
    EXPECT_EQ(rows[0].find("Where to get LHA"), 3u) << "the mirror from its second row";
    int row, col;
    bool visible;
    door.sysop->cursor(&row, &col, &visible);
    EXPECT_EQ(rows[19].find("Press any key to Continue..."), 0u);
    EXPECT_EQ(row, 20) << "the prompt's row 21, one up";
    door.sysop->keys("F9");
    EXPECT_NE(door.ended_text().find("EXIT=0"), std::string::npos);
}

// Smaller still: the terminal says how big it must be, and the door paints
// itself whole once it is.
TEST(SmallTerminal, TooSmallSaysSoAndRepaintsWhenResized)
{
    DoorRun door(KELVANE_BIN);
    at_first_prompt(door, 60, 20);
    ASSERT_TRUE(door.sysop->wait_for("Terminal too small: needs 80 x 24, is 60 x 20")) << door.sysop->screen_text();
    door.sysop->resize(80, 25);
    ASSERT_TRUE(door.sysop->wait_for("[HOME] For Help")) << door.sysop->screen_text();
    auto rows = door.sysop->rows();
    EXPECT_EQ(rows[0].find("Kelvane v2.01  -  the LHA archiver tutorial door"), 14u);
    EXPECT_EQ(rows[20].find("Press any key to Continue..."), 0u) << door.sysop->screen_text();
    EXPECT_EQ(rows[23].substr(0, 13), " Small Screen");
    EXPECT_EQ(door.sysop->screen_text().find("too small"), std::string::npos);
    door.sysop->resize(80, 24);
    ASSERT_TRUE(door.sysop->wait_for(" Small Screen"));
    usleep(300000);
    rows = door.sysop->rows();
    EXPECT_EQ(rows[22].substr(0, 13), " Small Screen") << door.sysop->screen_text();
    EXPECT_EQ(rows[23].find("[HOME] For Help"), 32u);
    door.sysop->keys("F9");
    EXPECT_NE(door.ended_text().find("EXIT=0"), std::string::npos);
}

}  // namespace

// A terminal without colours still sets the status bar apart: in reverse
// video, as a monochrome adapter shows its attribute.
TEST(MonochromeTerminal, StatusBarInReverseVideo)
{
    DoorRun door(KELVANE_BIN);
    door.start("door.cfg LOCAL", "", "vt100");
    ASSERT_TRUE(door.sysop->wait_for("Please enter your name:")) << door.sysop->screen_text();
    door.sysop->type("Mono Caller");
    door.sysop->keys("Enter");
    ASSERT_TRUE(door.sysop->wait_for("Press any key to Continue...")) << door.sysop->screen_text();
    std::string painted;
    for (int tries = 0; tries < 40 && painted.find("\x1b[7m Mono Caller") == std::string::npos; tries++) {
        painted = door.sysop->command("capture-pane -p -e -t t -S 23 -E 23");
        usleep(50000);
    }
    EXPECT_NE(painted.find("\x1b[7m Mono Caller"), std::string::npos) << painted;
    const std::string text = door.sysop->command("capture-pane -p -e -t t -S 2 -E 2");
    EXPECT_EQ(text.find("\x1b[7m"), std::string::npos) << "the caller's text as it is: " << text;
    door.sysop->keys("F9");
    EXPECT_NE(door.ended_text().find("EXIT=0"), std::string::npos);
}
