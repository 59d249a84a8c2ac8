// The sysop's screen on a terminal of the sysop's choosing (KELVANE_CONSOLE),
// and a door whose own terminal is the caller's (a link on stdio).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "tests/support/door_run.h"

namespace {

const std::string PROMPT = "Press any key to Continue...";

// A second terminal, as a tmux pane or an ssh session gives one: nothing in
// it reads, so the door has it to itself.
struct SecondTerminal {
    Tmux pane{"exec sleep 600"};
    std::string tty = pane.format("#{pane_tty}");
    bool given_back()
    {
        for (int tries = 0; tries < 100; tries++) {
            if (pane.format("#{alternate_on} #{keypad_cursor_flag} #{keypad_flag}") == "0 0 0")
                return true;
            usleep(50000);
        }
        return false;
    }
};

// Even for a caller on a serial line: the screen and the sysop's keys are
// the named terminal's, and the door's own terminal is left alone.
TEST(NamedConsole, ShowsTheScreenAndTakesTheSysopsKeys)
{
    SecondTerminal console;
    DoorRun door(KELVANE_BIN);
    door.start_remote(door_sys("COM1:", "2400"), "export KELVANE_CONSOLE=" + shell_quote(console.tty));
    ASSERT_TRUE(door.until(PROMPT)) << door.received;
    ASSERT_TRUE(console.pane.wait_for("Jane Caller")) << console.pane.screen_text();
    EXPECT_TRUE(console.pane.wait_for("Time Left:  45")) << console.pane.screen_text();
    EXPECT_EQ(door.sysop->format("#{alternate_on}"), "0") << "the door's own terminal is not taken over";
    EXPECT_EQ(door.sysop->screen_text().find("Jane Caller"), std::string::npos) << door.sysop->screen_text();

    door.sysop->keys("F9");  // not a sysop key: the door's own terminal is not read
    console.pane.keys("F7");
    EXPECT_TRUE(console.pane.wait_for("Time Left:  50")) << console.pane.screen_text();
    EXPECT_TRUE(door.running()) << "a key on the door's own terminal ended the session";

    console.pane.keys("F9");
    const std::string text = door.ended_text();
    EXPECT_NE(text.find("EXIT=0"), std::string::npos) << text;
    EXPECT_NE(text.find("TTY-RESTORED"), std::string::npos) << text;
    EXPECT_TRUE(console.given_back()) << console.pane.format("#{alternate_on} #{keypad_cursor_flag} #{keypad_flag}");
}

// A console that goes away (the second session logged out) leaves the
// caller's session running.
TEST(NamedConsole, GoneLeavesTheSessionAlone)
{
    auto console = std::make_unique<SecondTerminal>();
    DoorRun door(KELVANE_BIN);
    door.start_remote(door_sys("COM1:", "2400"), "export KELVANE_CONSOLE=" + shell_quote(console->tty));
    ASSERT_TRUE(door.until(PROMPT)) << door.received;
    ASSERT_TRUE(console->pane.wait_for("Jane Caller"));
    console.reset();  // the tmux server and its terminal are gone
    door.caller.write_all("x");
    EXPECT_TRUE(door.until("Of these, you need")) << door.received;
    EXPECT_TRUE(door.running());
    door.caller.hang_up();
    EXPECT_NE(door.ended_text().find("Carrier Lost!!!!!"), std::string::npos);
}

// A local logon whose name comes on standard input, from a file, with the
// screen on a named console: the name arrives in UTF-8 and is kept in the
// code page; an overlong form, a stray continuation byte and a sequence
// that the line's end cuts short are no characters, each a '?'.
TEST(NamedConsole, LocalNameFromAFileInUtf8)
{
    SecondTerminal console;
    DoorRun door(KELVANE_BIN);
    door.dir.write("name.txt", "J\xc3\xbcrgen \xc0\xaf\xa0Z\xc3\r\n");
    door.start("door.cfg LOCAL <name.txt", "export KELVANE_CONSOLE=" + shell_quote(console.tty));
    EXPECT_TRUE(console.pane.wait_for("J\u00fcrgen ???Z?")) << console.pane.screen_text();
    console.pane.keys("F9");
    const std::string text = door.ended_text();
    EXPECT_NE(text.find("EXIT=0"), std::string::npos) << text;
    EXPECT_TRUE(console.given_back());
}

struct BadConsole {
    const char* name;
    const char* path;  // in the door's directory
    const char* told;
};
class UnusableConsole : public ::testing::TestWithParam<BadConsole> {};

// Told once on standard error; the session goes on with its screen in memory.
TEST_P(UnusableConsole, IsToldAndTheSessionGoesOn)
{
    DoorRun door(KELVANE_BIN);
    door.dir.write("plain-file", "");
    ASSERT_TRUE(make_special_file(door.dir.path() + "/fifo", "fifo"));
    door.start_remote(door_sys("COM1:", "2400"),
                      std::string("export KELVANE_CONSOLE=") + GetParam().path + "; exec 2>console.err");
    ASSERT_TRUE(door.until(PROMPT)) << door.received;
    // Refused, so not held open for the session either.
    const std::string fds = "/proc/" + std::to_string(door.pid()) + "/fd";
    for (const auto& fd : std::filesystem::directory_iterator(fds)) {
        std::error_code ec;
        EXPECT_NE(std::filesystem::read_symlink(fd.path(), ec), door.dir.path() + "/" + GetParam().path)
            << fd.path();
    }
    door.caller.write_all("x");
    EXPECT_TRUE(door.until("Of these, you need")) << door.received;
    door.caller.hang_up();
    door.ended_text();
    const std::string err = door.dir.read("console.err");
    const std::string told = std::string("kelvane: cannot show the sysop's screen: ") + GetParam().told;
    EXPECT_NE(err.find(told), std::string::npos) << err;
    EXPECT_EQ(err.find(told), err.rfind(told)) << "told once: " << err;
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableConsole,
    ::testing::Values(BadConsole{"missing", "no-such-tty", "cannot open KELVANE_CONSOLE=no-such-tty: No such file"},
                      BadConsole{"not_a_terminal", "plain-file", "KELVANE_CONSOLE=plain-file is not a terminal"},
                      BadConsole{"fifo", "fifo", "KELVANE_CONSOLE=fifo is not a terminal"}),
    [](const auto& info) { return std::string(info.param.name); });

// The door's terminal is the caller's: a start-up message goes to standard
// error, nothing to standard output, and a named console stays untouched
// by it.
TEST(StdioCaller, StartUpMessagesGoToStandardError)
{
    SecondTerminal console;
    DoorRun door(KELVANE_BIN);
    door.start("door.cfg >caller.out 2>console.err",
               "export KELVANE_COM1=stdio KELVANE_CONSOLE=" + shell_quote(console.tty));
    const std::string text = door.ended_text();
    EXPECT_NE(text.find("EXIT=1"), std::string::npos) << text;
    EXPECT_EQ(door.dir.read("caller.out"), "");
    EXPECT_NE(door.dir.read("console.err").find("DOOR.SYS not found!"), std::string::npos)
        << door.dir.read("console.err");
    EXPECT_EQ(console.pane.screen_text().find("DOOR.SYS"), std::string::npos) << console.pane.screen_text();
}

}  // namespace
