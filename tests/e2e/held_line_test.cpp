// The real binary with a caller who holds the line: XOFF, or never reading.
// The sysop, the time limit and the BBS's signals still end the door, the
// door does not spin, and the sysop's keys typed meanwhile are kept.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <unistd.h>

#include "tests/support/door_run.h"

namespace {

const std::string XOFF = "\x13", XON = "\x11";

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

class HeldLine : public ::testing::Test {
protected:
    DoorRun door{KELVANE_BIN};

    // The banner has arrived; XOFF goes out during the door's pause after
    // it, so its next output (the RIPscrip query) waits.
    void hold_after_banner(const std::string& minutes = "45")
    {
        door.start_remote(door_sys("COM1:", "2400", "GR", minutes));
        ASSERT_TRUE(door.until("the LHA archiver tutorial door")) << door.received;
        door.caller.write_all(XOFF);
        const std::string after = door.caller.read_for(1.0);
        ASSERT_EQ(after.find("\x1b[!"), std::string::npos) << "the door is held";
    }
    void expect_ended(const std::string& code)
    {
        const std::string text = door.ended_text();
        EXPECT_NE(text.find("EXIT=" + code), std::string::npos) << text;
        EXPECT_NE(text.find("TTY-RESTORED"), std::string::npos) << text;
    }
};

TEST_F(HeldLine, F9EndsTheDoor)
{
    hold_after_banner();
    const auto t0 = std::chrono::steady_clock::now();
    door.sysop->keys("F9");
    ASSERT_TRUE(door.sysop->wait_dead(10));
    EXPECT_LT(seconds_since(t0), 4) << "the colour reset waits two seconds for the line at the most";
    expect_ended("0");
    EXPECT_EQ(door.ended_text().find("Carrier Lost"), std::string::npos);
}

TEST_F(HeldLine, TimeLimitEndsTheSessionWithItsMessage)
{
    hold_after_banner("0");
    ASSERT_TRUE(door.sysop->wait_for("Sorry, your time has expired!", 10)) << door.sysop->screen_text();
    expect_ended("0");
    EXPECT_EQ(door.received.find("Many people ask"), std::string::npos) << "ended in the wait, not at a prompt";
}

// XOFF, then silence: the caller is inactive, and the session ends as at
// the inactivity limit (three periods of more than a minute), long before
// the caller's 45 minutes.
TEST_F(HeldLine, XoffThenSilenceIsInactivity)
{
    const auto t0 = std::chrono::steady_clock::now();
    hold_after_banner();
    ASSERT_TRUE(door.sysop->wait_for("Keyboard input time has expired!", 240)) << door.sysop->screen_text();
    const double at = seconds_since(t0);
    EXPECT_GE(at, 180) << "not before the limit";
    EXPECT_LT(at, 200);
    expect_ended("0");
    EXPECT_EQ(door.received.find("Many people ask"), std::string::npos) << "ended in the wait, not at a prompt";
    EXPECT_EQ(door.ended_text().find("Carrier Lost"), std::string::npos);
}

TEST_F(HeldLine, SignalEndsTheDoorWithinTwoSeconds)
{
    hold_after_banner();
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(door.pid(), SIGTERM), 0);
    ASSERT_TRUE(door.sysop->wait_dead(10));
    EXPECT_LT(seconds_since(t0), 3.5);
    expect_ended("143");
}

// The sysop's terminal closes: the door hears it as a hang-up, and ends.
TEST_F(HeldLine, ClosingTheSysopsTerminalEndsTheDoor)
{
    hold_after_banner();
    door.pid();
    door.sysop->command("kill-server");
    const auto t0 = std::chrono::steady_clock::now();
    while (door.running() && seconds_since(t0) < 10)
        usleep(50000);
    EXPECT_FALSE(door.running());
    EXPECT_LT(seconds_since(t0), 3.5);
}

// Typed while the door is held, the caller's RIPscrip answer typed by the
// sysop is read afterwards in its order: the door takes the caller for a
// RIPscrip terminal and shows the welcome screen.
TEST_F(HeldLine, KeysTypedMeanwhileAreKeptInOrder)
{
    door.dir.write("welcome.asc", "WELCOME-SCREEN\n");
    hold_after_banner();
    door.sysop->type("RIPSCRIP015400");
    EXPECT_EQ(door.caller.read_for(0.5), "") << "still held";
    door.caller.write_all(XON);
    ASSERT_TRUE(door.until("WELCOME-SCREEN")) << door.received;
    door.sysop->keys("F9");
    expect_ended("0");
}

// Past the fifteen taken aside, keys wait in the terminal, in order: the
// 16th answers the first help page and the 17th the second.
TEST_F(HeldLine, KeysBeyondFifteenWaitTheirTurn)
{
    door.dir.write("welcome.asc", "WELCOME-SCREEN\n");
    hold_after_banner();
    door.sysop->type("RIPSCRIP015400" "a" "b");
    EXPECT_EQ(door.caller.read_for(0.5), "") << "still held";
    door.caller.write_all(XON);
    ASSERT_TRUE(door.until("Many people ask")) << "the 15th key answered the welcome screen: " << door.received;
    ASSERT_TRUE(door.until("Of these, you need")) << "the 16th key answered the first help page";
    ASSERT_TRUE(door.until("Press any key to Continue...", 5));
    door.sysop->keys("F9");
    expect_ended("0");
}

// A key waits while the door is held: the door sleeps, it does not spin.
TEST_F(HeldLine, NoSpinWhileAKeyWaits)
{
    hold_after_banner();
    door.sysop->type("x");
    usleep(300000);
    const long before = door.cpu_ticks();
    usleep(2000000);
    EXPECT_LT(door.cpu_ticks() - before, 20) << "clock ticks of processor time in 2 s (200 would be a core)";
    door.sysop->keys("F9");
    expect_ended("0");
}

// A caller who never reads: the line fills and the transmitter waits. The
// door does not spin, and a signal ends it at once instead of after one
// time-out for each byte of the colour reset.
TEST_F(HeldLine, CallerWhoNeverReads)
{
    door.dir.write("help1.asc", std::string(300 * 1024, 'z') + "\n");
    door.start_remote(door_sys("COM1:", "2400"));
    ASSERT_TRUE(door.sysop->wait_for("zzzzzzzzzz", 10)) << door.sysop->screen_text();
    usleep(1000000);  // the pseudo-terminal's buffer and the transmitter's are full by now
    const long before = door.cpu_ticks();
    usleep(2000000);
    EXPECT_LT(door.cpu_ticks() - before, 20) << "clock ticks of processor time in 2 s";
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(door.pid(), SIGTERM), 0);
    ASSERT_TRUE(door.sysop->wait_dead(10));
    EXPECT_LT(seconds_since(t0), 3.5);
    expect_ended("143");
}

// A caller who stopped reading hangs up: what waited for them goes, and the
// door ends as on any hang-up, not after the transmitter's time-out.
TEST_F(HeldLine, CallerWhoStoppedReadingHangsUp)
{
    door.dir.write("help1.asc", std::string(300 * 1024, 'z') + "\n");
    door.start_remote(door_sys("COM1:", "2400"));
    ASSERT_TRUE(door.sysop->wait_for("zzzzzzzzzz", 10)) << door.sysop->screen_text();
    usleep(1000000);  // the transmitter waits by now
    door.caller.hang_up();
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(door.sysop->wait_dead(10));
    EXPECT_LT(seconds_since(t0), 3.5);
    const std::string text = door.ended_text();
    EXPECT_NE(text.find("Carrier Lost!!!!!"), std::string::npos) << text;
    EXPECT_NE(text.find("EXIT=0"), std::string::npos) << text;
}

}  // namespace
