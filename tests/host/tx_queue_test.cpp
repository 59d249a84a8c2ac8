// The transmit queue's order and holds on a real link: telnet answers owed
// while the link is full go out whole and ahead of the door's bytes still
// queued, a caller's XON during the door's ending lets the last bytes
// (the colour reset) out, a long run leaves in whole batches and a short
// one after its linger with no idle point to send it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

#include "platform/idle.h"
#include "platform/ports.h"
#include "platform/uart_regs.h"
#include "serial/com.h"
#include "tests/support/com1_pty.h"
#include "tests/support/in_child.h"
#include "tests/support/pty.h"
#include "tests/support/tutorial_stream.h"

namespace {

using Clock = std::chrono::steady_clock;

// The door's bytes, none of them 0xFF: on a telnet line each goes as it is.
uint8_t door_byte(size_t i) { return uint8_t('0' + i % 64); }

// A caller who sends a DONT while the door's output fills the line and
// its queue: the answer (WONT) goes out before anything still queued, so it
// lands right behind what was already on its way, in one piece.
TEST(TransmitQueue, TelnetAnswerOwedWhileTheLinkIsFullGoesAheadOfTheQueue)
{
    in_child([] {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        ASSERT_EQ(dup2(sv[1], STDIN_FILENO), STDIN_FILENO);
        close(sv[1]);
        open_com1_on("telnet:0");
        const int caller = sv[0];
        // Fill the line, then the queue, until the transmitter has stayed
        // full for a while: the caller reads nothing yet.
        size_t queued = 0;
        for (auto full_since = Clock::now();
             Clock::now() - full_since < std::chrono::milliseconds(300) || (port_in(COM1_BASE + UART_LSR) & UART_LSR_THRE);) {
            if (port_in(COM1_BASE + UART_LSR) & UART_LSR_THRE) {
                port_out(COM1_BASE + UART_TX, door_byte(queued++));
                full_since = Clock::now();
            } else {
                usleep(1000);
            }
        }
        int on_the_way = 0;
        ASSERT_EQ(ioctl(caller, FIONREAD, &on_the_way), 0);
        ASSERT_GT(queued, size_t(on_the_way)) << "the door's queue holds some of it";
        // An option the door never offered: acknowledged once.
        const std::string dont = "\xff\xfe\x05", wont = "\xff\xfc\x05";
        const std::string offer = telnet_offer_stream;
        ASSERT_EQ(write(caller, dont.data(), dont.size()), 3);
        int unread = 3;  // until the line's thread has read it, and owes the answer
        for (auto t0 = Clock::now(); unread && Clock::now() - t0 < std::chrono::seconds(20); usleep(1000))
            ASSERT_EQ(ioctl(STDIN_FILENO, FIONREAD, &unread), 0);
        ASSERT_EQ(unread, 0);

        std::string got;
        std::atomic<bool> done{false};
        std::thread reader([&] {
            char buf[4096];
            const auto give_up = Clock::now() + std::chrono::seconds(20);
            while (got.size() < offer.size() + queued + wont.size() && Clock::now() < give_up) {
                pollfd p = {caller, POLLIN, 0};
                if (poll(&p, 1, 100) == 1) {
                    const ssize_t n = read(caller, buf, sizeof buf);
                    if (n <= 0)
                        break;
                    got.append(buf, size_t(n));
                }
            }
            done = true;
        });
        while (!done)
            platform_idle();  // the driver's idle points send a short run at the end
        reader.join();
        ASSERT_EQ(got.size(), offer.size() + queued + wont.size());
        EXPECT_EQ(got.find(wont), size_t(on_the_way)) << "right behind what was on its way, whole";
        ASSERT_EQ(got.substr(0, offer.size()), offer) << "the door's offer, first";
        std::string door = got.substr(offer.size());
        if (const size_t at = door.find(wont); at != std::string::npos)
            door.erase(at, wont.size());
        bool in_order = door.size() == queued;
        for (size_t i = 0; in_order && i < queued; i++)
            in_order = uint8_t(door[i]) == door_byte(i);
        EXPECT_TRUE(in_order) << "the door's own bytes whole and in order around it";
        com_close();
    });
}

// Write system calls of this process so far (every thread's).
long writes_so_far()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long v = 0;
    while (io >> key >> v) {
        if (key == "syscw:")
            return v;
    }
    return -1;
}

// A caller on a pseudo-terminal who reads as fast as it can, after a
// pause of `late_ms` (the line fills meanwhile), or `chunk` bytes at a
// time with a pause of `pause_us` after each, slower than the door
// writes: what came, in order.
struct FastCaller {
    explicit FastCaller(const PtyPair& pty, size_t expected, int late_ms = 0, size_t chunk = 65536, int pause_us = 0)
        : reader([this, &pty, expected, late_ms, chunk, pause_us] {
              usleep(useconds_t(late_ms) * 1000);
              std::vector<char> buf(chunk);
              const auto give_up = Clock::now() + std::chrono::seconds(60);
              while (got.size() < expected && Clock::now() < give_up) {
                  pollfd p = {pty.master, POLLIN, 0};
                  if (poll(&p, 1, 100) == 1) {
                      const ssize_t n = read(pty.master, buf.data(), buf.size());
                      if (n <= 0)
                          break;
                      got.append(buf.data(), size_t(n));
                      arrived = Clock::now();
                      if (pause_us)
                          usleep(useconds_t(pause_us));
                  }
              }
              done = true;
          })
    {
    }
    ~FastCaller() { reader.join(); }
    std::string got;
    Clock::time_point arrived;
    std::atomic<bool> done{false};
    std::thread reader;
};

// The driver's bytes as fast as the transmitter takes them.
void send_through_the_driver(size_t n)
{
    for (size_t i = 0; i < n;) {
        if (port_in(COM1_BASE + UART_LSR) & UART_LSR_THRE)
            port_out(COM1_BASE + UART_TX, door_byte(i++));
        else
            platform_idle();  // until THRE is back
    }
}

bool in_order(const std::string& got, size_t n)
{
    bool same = got.size() == n;
    for (size_t i = 0; same && i < n; i++)
        same = uint8_t(got[i]) == door_byte(i);
    return same;
}

// A long run goes to the line in whole batches (4 KiB at least), not in
// the pieces the line has just made room for, nor byte by byte behind a
// flush. Every write of the process counts, the wake-ups that tell the
// driver's flow that THRE is back too (one for each batch while the
// transmitter is full). Callers: one who comes late (the driver first
// waits for a full transmitter at its idle point, as a long display does),
// and one slower than the door, who takes 4 KiB at a time, so that the
// line stays full and its room opens a little at a time.
struct CallerPace {
    const char* name;
    int late_ms;
    size_t chunk;
    int pause_us;
    long most_writes_per_mib;  // with room for the stalls of a busy machine
};

class WholeBatches : public ::testing::TestWithParam<CallerPace> {};

TEST_P(WholeBatches, ALongRunLeavesInWholeBatches)
{
    const CallerPace pace = GetParam();
    in_child([pace] {
        PtyPair pty;
        open_com1(pty);
        const size_t n = 1 << 20;
        FastCaller caller(pty, n, pace.late_ms, pace.chunk, pace.pause_us);
        const long before = writes_so_far();
        ASSERT_GE(before, 0);
        send_through_the_driver(n);
        while (!caller.done)
            platform_idle();  // the last short run goes at an idle point
        const long writes = writes_so_far() - before;
        ASSERT_TRUE(in_order(caller.got, n)) << caller.got.size() << " of " << n << " came";
        EXPECT_LE(writes, pace.most_writes_per_mib) << "bytes per write: " << n / size_t(std::max(1L, writes));
        com_close();
    });
}

// 1 MiB: 256 batches of 4 KiB, and for the slow caller as many wake-ups.
INSTANTIATE_TEST_SUITE_P(Callers, WholeBatches,
                         ::testing::Values(CallerPace{"late", 300, 65536, 0, 512}, CallerPace{"slow", 0, 4096, 200, 683}),
                         [](const auto& info) { return std::string(info.param.name); });

// A short run that no idle point follows still leaves, alone or behind a
// whole batch; the driver's flow does nothing meanwhile but wait.
TEST(TransmitQueue, AShortRunLeavesAfterItsLingerWithoutAnIdlePoint)
{
    for (const size_t n : {size_t(5), size_t(4096 + 100)}) {
        in_child([n] {
            PtyPair pty;
            open_com1(pty);
            FastCaller caller(pty, n);
            send_through_the_driver(n);
            const auto queued = Clock::now();
            for (const auto give_up = queued + std::chrono::seconds(30); !caller.done && Clock::now() < give_up;)
                usleep(1000);  // no seam call: only the linger can send it
            ASSERT_TRUE(in_order(caller.got, n)) << n << " bytes, " << caller.got.size() << " came";
            // The linger is 2 ms; a busy machine may run its thread late.
            EXPECT_LT(caller.arrived - queued, std::chrono::seconds(5));
            com_close();
        });
    }
}

// The caller's XOFF holds what the driver wrote last; the door ends, and
// the caller's XON within the ending's two seconds lets it out.
TEST(TransmitQueue, XonDuringTheEndingLetsTheLastBytesOut)
{
    const std::string reset = "\x1b[0;37;40m";
    int sv[2], told[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_EQ(pipe(told), 0);
    ASSERT_EQ(write(sv[0], "\x13", 1), 1);  // XOFF, before the door is there
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(60);
        dup2(sv[1], STDIN_FILENO);
        close(sv[0]);
        close(sv[1]);
        close(told[0]);
        open_com1_on("fd:0");
        for (const auto t0 = Clock::now(); !com.xoff_received.load() && Clock::now() - t0 < std::chrono::seconds(20);)
            platform_idle();
        if (!com.xoff_received.load())
            _exit(2);
        for (const char c : reset)  // as the driver writes when its flag was not yet set
            port_out(COM1_BASE + UART_TX, uint8_t(c));
        if (write(told[1], "x", 1) != 1)
            _exit(3);
        exit(0);  // the ending: what the transmitter holds goes out within it, or not at all
    }
    close(sv[1]);
    close(told[1]);
    const int caller = sv[0];
    char x;
    ASSERT_EQ(read(told[0], &x, 1), 1) << "the door never took the XOFF";
    close(told[0]);
    std::string before;
    pollfd p = {caller, POLLIN, 0};
    // Long enough for the door to be in its ending when the XON comes (on
    // a busy machine it may still be short of it: then the line's thread
    // takes the XON, and the bytes go out as well).
    if (poll(&p, 1, 300) == 1) {
        char buf[64];
        const ssize_t n = read(caller, buf, sizeof buf);
        if (n > 0)
            before.assign(buf, size_t(n));
    }
    EXPECT_EQ(before, "") << "nothing leaves while the caller holds XOFF";
    ASSERT_EQ(write(caller, "\x11", 1), 1);
    std::string got;
    const auto give_up = Clock::now() + std::chrono::seconds(5);
    char buf[64];
    while (Clock::now() < give_up) {
        p = {caller, POLLIN, 0};
        if (poll(&p, 1, 100) != 1)
            continue;
        const ssize_t n = read(caller, buf, sizeof buf);
        if (n <= 0)
            break;  // the door has ended
        got.append(buf, size_t(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(caller);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(got, reset);
}

}  // namespace
