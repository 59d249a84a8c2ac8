// The real binary with a caller who holds the line: XOFF, or never reading.
// The sysop, the time limit and the BBS's signals still end the door, the
// door does not spin, and the sysop's keys typed meanwhile are kept.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/door_run.h"

namespace {

const std::string XOFF = "\x13", XON = "\x11";
const std::string PROMPT = "Press any key to Continue...";
const std::string CLOSING = " Thanks for learning LHA with Kelvane - happy archiving!";
const std::string EXPIRED = "Sorry, your time has expired!";

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The wall clock, whose seconds the door's time of day counts.
double wall_now()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Until the wall clock is between `from` and `to` (0-1) into a second.
void into_second(double from, double to)
{
    for (;;) {
        const double f = wall_now() - std::floor(wall_now());
        if (f >= from && f < to)
            return;
        usleep(5000);
    }
}

// Whether the machine kept this test waiting: the longest a 5 ms sleep
// overran while it watched. A door kept waiting as long can be late
// without a fault.
class StallWatch {
public:
    StallWatch()
        : thread_([this] {
              while (!done_) {
                  const auto t0 = std::chrono::steady_clock::now();
                  usleep(5000);
                  const double over = seconds_since(t0) - 0.005;
                  if (over > longest_)
                      longest_ = over;
              }
          })
    {
    }
    ~StallWatch() { stop(); }
    double stop()
    {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
        return longest_;
    }

private:
    std::atomic<bool> done_{false};
    std::atomic<double> longest_{0};
    std::thread thread_;
};

// What the caller read, with the moment each read began.
struct Arrivals {
    std::string bytes;
    std::vector<std::pair<size_t, std::chrono::steady_clock::time_point>> reads;

    // Reads `fd` until `text` has come after `from` or `seconds` pass.
    bool until(int fd, const std::string& text, size_t from, double seconds)
    {
        const auto t0 = std::chrono::steady_clock::now();
        while (bytes.find(text, from) == std::string::npos) {
            const int left = int((seconds - seconds_since(t0)) * 1000);
            pollfd p = {fd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0)
                return false;
            char buf[4096];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                return false;
            reads.emplace_back(bytes.size(), std::chrono::steady_clock::now());
            bytes.append(buf, size_t(n));
        }
        return true;
    }
    // When the byte at `offset` came.
    std::chrono::steady_clock::time_point at(size_t offset) const
    {
        auto t = reads.front().second;
        for (const auto& r : reads)
            if (r.first <= offset)
                t = r.second;
        return t;
    }
};

class HeldLine : public ::testing::Test {
protected:
    DoorRun door{KELVANE_BIN};

    // The banner has arrived; XOFF goes out during the door's pause after
    // it, so its next output (the RIPscrip query) waits.
    double banner_at = 0;  // the wall clock when the banner had come
    void hold_after_banner(const std::string& minutes = "45")
    {
        door.start_remote(door_sys("COM1:", "2400", "GR", minutes));
        ASSERT_TRUE(door.until("the LHA archiver tutorial door")) << door.received;
        banner_at = wall_now();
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

// One minute allowed and the line held from the banner on. The door's
// clock counts whole seconds from the second it began in, so the time is
// due 60 s after that second's start, and the session ends within the
// ending's two seconds of it: 62 s after, by the door's own clock. The
// bound allows 0.4 s more for the door's wake at the second and its exit,
// and this test's look every 10 ms; a message that may wait the ending's
// whole two seconds and a pause of a second after it end 2.5 s or more
// after due, past the bound. The door begins between the launch's second
// and the banner's: when the verdict hangs on which, or the machine kept
// this test itself waiting, it is not decided.
TEST_F(HeldLine, TimeLimitEndsWithinTwoSecondsOfDue)
{
    constexpr double BOUND = 62.4;
    into_second(0.05, 0.3);  // early in a second: the door begins in it unless the machine is slow
    const double launched = wall_now();
    hold_after_banner("1");
    std::atomic<bool> done{false}, told{false};
    std::thread sysop_screen([&] {
        while (!done) {
            if (wall_now() > launched + 58 && door.sysop->screen_text().find(EXPIRED) != std::string::npos)
                told = true;
            usleep(50000);
        }
    });
    while (wall_now() < launched + 58)
        usleep(100000);
    StallWatch stalls;
    while (door.running() && wall_now() < launched + 75)
        usleep(10000);
    const double ended = wall_now();
    const double stalled = stalls.stop();
    done = true;
    sysop_screen.join();
    EXPECT_TRUE(told) << "the sysop saw the message";
    expect_ended("0");
    EXPECT_EQ(door.received.find("Many people ask"), std::string::npos) << "ended in the wait, not at a prompt";
    const double at_most = ended - std::floor(launched), at_least = ended - std::floor(banner_at);
    EXPECT_GE(at_most, 60) << "not before due";
    if (at_most <= BOUND)
        return;
    if (at_least > BOUND && stalled < 0.1)
        FAIL() << "ended " << at_least << " s after the second the door began in";
    GTEST_SKIP() << "could not decide: ended " << at_least << "-" << at_most
                 << " s after the door's first second, the test kept waiting up to " << stalled << " s";
}

// The caller answers help page 1 with `a` and XOFF at once, so page 2
// waits, and a second later sends `b`, which lets it go and is waiting
// when the last prompt asks: it is taken at once, before any check, and
// the tutorial ends with its closing line. With F6 pressed while the page
// waits, the five minutes it takes are all the caller had: still the key
// that waits comes first. A door that waited for the end of a second
// before taking `b` is told by its delay: `b` goes early in a second, so
// such a wait lasts most of it.
struct WaitingKey {
    const char* name;
    const char* minutes;
    bool f6;
};

class HeldPage : public HeldLine, public ::testing::WithParamInterface<WaitingKey> {};

TEST_P(HeldPage, KeyThatWaitsIsTakenAtOnce)
{
    door.start_remote(door_sys("COM1:", "38400", "GR", GetParam().minutes));
    Arrivals line;
    ASSERT_TRUE(line.until(door.caller.master, PROMPT, 0, 15)) << line.bytes;
    door.caller.write_all("a" + XOFF);
    const size_t held = line.bytes.size();
    ASSERT_FALSE(line.until(door.caller.master, "\r", held, 0.5)) << "page 2 waits: " << line.bytes.substr(held);
    if (GetParam().f6) {
        door.sysop->keys("F6");
        usleep(500000);  // the door has it by now: it is kept for after the wait
    }
    into_second(0.05, 0.25);
    StallWatch stalls;
    const auto b_sent = std::chrono::steady_clock::now();
    door.caller.write_all("b");
    const bool closed = line.until(door.caller.master, "happy archiving!", held, 10);
    const double stalled = stalls.stop();
    EXPECT_EQ(line.bytes.find(EXPIRED), std::string::npos) << line.bytes.substr(held);
    ASSERT_TRUE(closed) << line.bytes.substr(held);
    EXPECT_NE(line.bytes.find("Of these, you need LHA.EXE"), std::string::npos);
    expect_ended("0");
    EXPECT_EQ(door.ended_text().find(EXPIRED), std::string::npos) << door.ended_text();

    // The closing line's delay after the last prompt.
    const size_t prompt = line.bytes.rfind(PROMPT), closing = line.bytes.find(CLOSING, held);
    ASSERT_NE(prompt, std::string::npos);
    ASSERT_GT(prompt, held) << "the last prompt came after b";
    const double delay = std::chrono::duration<double>(line.at(closing) - line.at(prompt)).count();
    const double woke = std::chrono::duration<double>(line.at(held) - b_sent).count();
    if (delay <= 0.3)
        return;
    if (stalled < 0.1 && woke < 0.1)
        FAIL() << "the closing line came " << delay << " s after the last prompt";
    GTEST_SKIP() << "could not decide: the closing line came " << delay << " s after the last prompt, the page "
                 << woke << " s after b, the test kept waiting up to " << stalled << " s";
}

INSTANTIATE_TEST_SUITE_P(HeldLine, HeldPage,
                         ::testing::Values(WaitingKey{"plain", "45", false}, WaitingKey{"F6_took_the_last", "5", true}),
                         [](const ::testing::TestParamInfo<WaitingKey>& i) { return std::string(i.param.name); });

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
