// The real binary with a caller who floods a socket at a more-prompt (every
// key is one the prompt ignores) while the sysop's screen is on a terminal:
// the sysop's F9, a signal and the caller's time limit still end the door
// within their two seconds, through its exit handler (the caller's colours
// reset, the closing line on the console).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tests/support/door_process.h"
#include "tests/support/door_run.h"
#include "tests/support/files.h"
#include "tests/support/tmux.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string bin = KELVANE_BIN;
const std::string MORE = "<N>onstop or <ENTER> for more? ";
const std::string RESET = "\x1b[0;37;40m";  // the exit handler's last colour

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

class Flood : public ::testing::Test {
public:
    TempDir dir;
    Tmux console{"exec sleep 600"};  // the sysop's terminal: nothing else reads it
    std::unique_ptr<DoorProcess> door;
    int caller = -1;
    std::atomic<bool> done{false};
    std::thread reader, writer;
    std::mutex mu;
    std::string received;
    Clock::time_point started;

    void start(const std::string& minutes)
    {
        dir.mkdir("Node1");
        dir.write("Node1/door.sys", door_sys("COM1:", "38400", "GR", minutes));
        dir.write("door.cfg", "gap\n" + dir.path() + "/node1\nSysop Sam\nThe Board\n0\n");
        std::string screen;
        for (int i = 1; i <= 40; i++)
            screen += "line " + std::to_string(i) + "\n";
        dir.write("help1.asc", screen);
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        started = Clock::now();
        door = std::make_unique<DoorProcess>(
            std::vector<std::string>{bin, "door.cfg"}, dir.path(),
            std::vector<std::pair<std::string, std::string>>{{"KELVANE_COM1", "fd:3"},
                                                              {"KELVANE_CONSOLE", console.format("#{pane_tty}")},
                                                              {"TERM", "tmux-256color"}},
            std::map<int, int>{{3, sv[1]}});
        close(sv[1]);  // the door's alone: its end is the line's
        caller = sv[0];
        reader = std::thread([this] {
            char buf[65536];
            while (!done) {
                pollfd p = {caller, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0)
                    continue;
                const ssize_t n = recv(caller, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                std::lock_guard<std::mutex> g(mu);
                received.append(buf, size_t(n));
            }
        });
        ASSERT_TRUE(arrived(MORE, 15)) << text();
        ASSERT_TRUE(console.wait_for("Jane Caller")) << console.screen_text();
        // Keys the prompt ignores, as fast as the line takes them, until
        // the door is gone.
        writer = std::thread([this] {
            const std::string keys(65536, 'x');
            while (!done && send(caller, keys.data(), keys.size(), MSG_NOSIGNAL) > 0) {
            }
        });
        usleep(1500000);  // the line's buffers are full and the door is taking the flood
        ASSERT_EQ(text().find("line 23"), std::string::npos) << "no key answered the prompt";
    }
    void TearDown() override
    {
        done = true;
        if (caller >= 0)
            shutdown(caller, SHUT_RDWR);
        if (writer.joinable())
            writer.join();
        if (reader.joinable())
            reader.join();
        close(caller);
    }
    std::string text()
    {
        std::lock_guard<std::mutex> g(mu);
        return received;
    }
    bool arrived(const std::string& what, double seconds)
    {
        const auto t0 = Clock::now();
        while (text().find(what) == std::string::npos) {
            if (seconds_since(t0) > seconds)
                return false;
            usleep(10000);
        }
        return true;
    }
    // Ended by the exit handler: the code, the caller's colours reset after
    // the prompt, and the console's line on how the session ended.
    void expect_ended_well(int code, const std::string& how)
    {
        writer.join();  // the line is gone: its sends fail
        reader.join();  // and everything sent has been read
        const std::string all = text();
        EXPECT_EQ(all.substr(all.size() - std::min(all.size(), RESET.size())), RESET) << "the caller's colours reset last";
        const std::string console_text = door->console();
        EXPECT_NE(console_text.find("session ended: " + how), std::string::npos) << console_text;
        EXPECT_NE(console_text.find("(exit code " + std::to_string(code) + ")"), std::string::npos) << console_text;
    }
};

// What ends the door at once: the sysop's key or the BBS's signal.
struct Ending {
    const char* name;
    void (*act)(Flood& f);
    int code;
    const char* how;  // in the console's closing line
};

class FloodEnding : public Flood, public ::testing::WithParamInterface<Ending> {};

TEST_P(FloodEnding, WithinTwoSeconds)
{
    start("45");
    const auto t0 = Clock::now();
    GetParam().act(*this);
    const int code = door->wait(10);
    const double took = seconds_since(t0);
    EXPECT_EQ(code, GetParam().code);
    EXPECT_LT(took, 3.5);
    expect_ended_well(GetParam().code, GetParam().how);
}

INSTANTIATE_TEST_SUITE_P(
    Flood, FloodEnding,
    ::testing::Values(Ending{"sysops_F9", [](Flood& f) { f.console.keys("F9"); }, 0, "the sysop's F9"},
                      Ending{"SIGTERM", [](Flood& f) { ASSERT_EQ(kill(f.door->pid(), SIGTERM), 0); }, 143,
                             "signal 15"}),
    [](const ::testing::TestParamInfo<Ending>& i) { return std::string(i.param.name); });

// One minute allowed: the door's own clock starts after `started`, in whole
// seconds, so the moment falls between 59 and 61 seconds after it.
TEST_F(Flood, TimeLimitEndsTheSessionWithinTwoSeconds)
{
    start("1");
    const int code = door->wait(75);
    const double took = seconds_since(started);
    EXPECT_EQ(code, 0);
    EXPECT_GT(took, 58);
    EXPECT_LT(took, 61 + 2 + 1.5);
    EXPECT_NE(text().find("Sorry, your time has expired!"), std::string::npos);
    expect_ended_well(0, "the caller's time used up");
}

}  // namespace
