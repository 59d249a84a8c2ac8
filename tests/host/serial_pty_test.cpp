// The driver over the host's UART model and a real pseudo-terminal. Each
// case runs in a child of its own: the link binds once per process.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "door/session.h"
#include "platform/linux/linux_ports.h"
#include "platform/ports.h"
#include "platform/dos.h"
#include "platform/idle.h"
#include "platform/uart_regs.h"
#include "serial/com.h"
#include "tests/support/child.h"
#include "tests/support/in_child.h"
#include "tests/support/com1_pty.h"
#include "tests/support/pty.h"

namespace {

std::string payload(size_t n, bool no_flow_bytes)
{
    std::mt19937 rng(7);
    std::string s;
    while (s.size() < n) {
        const char c = char(rng());
        if (no_flow_bytes && (c == 0x11 || c == 0x13))
            continue;
        s += c;
    }
    return s;
}

TEST(SerialPty, CallerToDoorIntactAndInOrder)
{
    in_child([] {
        PtyPair pty;
        open_com1(pty);
        std::string sent = payload(100 * 1024, true);
        // An Enter's LF or NUL is no byte of the caller's (tested on its own).
        for (size_t i = 1; i < sent.size(); i++)
            if (sent[i - 1] == '\r' && (sent[i] == '\n' || sent[i] == '\0'))
                sent[i] = 'x';
        std::atomic<size_t> received{0};
        // The door never holds the caller back, so the caller keeps within
        // the ring's 1023 bytes of what the door has read.
        std::thread caller([&] {
            size_t done = 0;
            while (done < sent.size()) {
                const size_t n = std::min<size_t>(256, sent.size() - done);
                if (done + n - received.load() > 1000) {
                    std::this_thread::yield();
                    continue;
                }
                pty.write_all(sent.substr(done, n));
                done += n;
            }
        });
        std::string got;
        while (got.size() < sent.size()) {
            const int16_t c = com_getc();
            if (c < 0) {
                platform_idle();
                continue;
            }
            got += char(c);
            received = got.size();
        }
        caller.join();
        EXPECT_TRUE(got == sent) << "first difference at "
                                 << std::mismatch(got.begin(), got.end(), sent.begin()).first - got.begin();
        EXPECT_EQ(com_char_ready(), 0);
        com_close();
    });
}

// A burst many times the ring, written at once, to a door that reads the
// ring until it is empty and then waits at its idle point: `after_key` and
// `after_idle` are what the system does to the door after each. The line
// hands the burst over as the ring has room, however slowly the door reads
// or late it comes back from its idle, and the rest waits in the kernel,
// so nothing is lost.
void burst_arrives_whole(size_t n, const std::function<void()>& after_key, const std::function<void()>& after_idle)
{
    in_child([&] {
        PtyPair pty;
        open_com1(pty);
        const std::string sent = payload(n, true);
        std::thread caller([&] { pty.write_all(sent); });
        std::string got;
        using Clock = std::chrono::steady_clock;
        const auto give_up = Clock::now() + std::chrono::seconds(20);  // a byte lost never comes
        while (got.size() < sent.size() && Clock::now() < give_up) {
            const int16_t c = com_getc();
            if (c < 0) {
                platform_idle();
                after_idle();
                continue;
            }
            got += char(c);
            after_key();
        }
        caller.join();
        EXPECT_EQ(got.size(), sent.size());
        EXPECT_TRUE(got == sent) << "first difference at "
                                 << std::mismatch(got.begin(), got.end(), sent.begin()).first - got.begin();
        com_close();
    });
}

// A door that takes a key every two microseconds at most.
TEST(SerialPty, BurstBeyondTheRingArrivesWhole)
{
    burst_arrives_whole(
        32 * 1024,
        [] {
            const auto next = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
            while (std::chrono::steady_clock::now() < next) {
            }
        },
        [] {});
}

// A door told of the caller's bytes at its idle point and run late, as on
// a busy machine: long after the ring would have filled at the line's pace.
TEST(SerialPty, DoorRunLateFromItsIdleLosesNothing)
{
    burst_arrives_whole(
        16 * 1024, [] {}, [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
}

TEST(SerialPty, DoorToCallerWithXoffAndXon)
{
    in_child([] {
        PtyPair pty;
        open_com1(pty);
        const std::string sent = payload(100 * 1024, false);
        std::string got;
        size_t at_xoff = 0, after_pause = 0;
        std::thread caller([&] {
            got = pty.read_for(20, sent.substr(40 * 1024 - 16, 16));  // about 40 KB in
            pty.write_all("\x13");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // what was in flight lands
            got += pty.read_for(0.2);
            at_xoff = got.size();
            got += pty.read_for(0.5);
            after_pause = got.size();
            pty.write_all("\x11");
            while (got.size() < sent.size()) {
                const std::string more = pty.read_for(5, sent.substr(sent.size() - 16));
                if (more.empty())
                    break;
                got += more;
            }
        });
        for (unsigned char c : sent)
            EXPECT_EQ(com_putc(c), c);
        caller.join();
        EXPECT_EQ(at_xoff, after_pause) << "nothing is sent while the caller holds XOFF";
        EXPECT_LT(at_xoff, sent.size());
        EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size() << " bytes";
        EXPECT_EQ(com_char_ready(), 0) << "XON and XOFF are never stored";
        com_close();
    });
}

TEST(SerialPty, HangUpIsCarrierLoss)
{
    in_child([] {
        PtyPair pty;
        open_com1(pty);
        EXPECT_EQ(com_carrier(), 1);
        pty.write_all("hi");
        pty.hang_up();
        for (int i = 0; i < 50 && com_carrier(); i++)
            platform_idle();
        EXPECT_EQ(com_carrier(), 0);
        com_close();
    });
}

TEST(SerialPty, MissingDeviceIsReported)
{
    in_child([] {
        setenv("KELVANE_COM2", "/nonexistent/tty", 1);
        PortLinkError err;
        EXPECT_EQ(port_link_open(2, 0, &err), 0);
        EXPECT_STREQ(err.device, "serial device /nonexistent/tty");
        EXPECT_STREQ(err.reason, "No such file or directory") << "named already: no suggestion to name it";
    });
}

}  // namespace

namespace {

// What the line takes up to `count` bytes or `seconds`, whichever first.
std::string take_for(size_t count, double seconds)
{
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
        const int16_t c = com_getc();
        if (c < 0)
            platform_idle();
        else
            got += char(c);
    }
    return got;
}

// The link's own clock: a lone UTF-8 lead byte reaches the driver as "?"
// with no byte after it, and with KELVANE_TERM=auto the answer to the
// question after the first clear is taken out, the keys around it kept,
// and the line then says the caller's terminal is xterm-like.
TEST(SerialPty, LinksClockSettlesWhatTheCallerLeftOpen)
{
    in_child([] {
        setenv("KELVANE_CHARSET", "utf-8", 1);
        setenv("KELVANE_TERM", "auto", 1);
        PtyPair pty;
        open_com1(pty);
        EXPECT_EQ(port_link_places_rows(1), 1) << "a terminal that may not wrap";
        for (const char c : std::string("\x1b[2J"))
            com_putc(c);
        const std::string asked = pty.read_for(5, "\x1b[6n\x1b[H");
        EXPECT_NE(asked.find("\x1b[2H\x1b[2J\x1b[6n\x1b[H"), std::string::npos) << asked;
        pty.write_all("\xe9");
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_EQ(take_for(1, 5), "?");
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1));
        pty.write_all("a\x1b[5");
        usleep(50000);
        pty.write_all(";9Rb");
        EXPECT_EQ(take_for(2, 5), "ab");
        EXPECT_EQ(take_for(1, 0.3), "") << "nothing of the answer";
        com_putc('\x0c');  // xterm's form feed is no clear: the answer said xterm, which takes the region
        EXPECT_EQ(pty.read_for(5, "\x1b[2J\x1b[H\x1b[1;23r"), "\x1b" "7\x1b[1;23r\x1b" "8\x1b[2J\x1b[H\x1b[1;23r")
            << "the region at once, the cursor kept, and again after the clear";
        com_close();
    });
}

}  // namespace

namespace {

// KELVANE_TERM=auto: an answer after the second is too late. The door's
// own flow sends what it writes at its idle points, as the banner does
// (the link never waits, so no one else needs to):
// the question, half a second later a short run, and nothing else until
// the answer comes two seconds after the question. The bound
// runs from the question all the same: the caller stays a BBS terminal
// and the late answer never reaches the driver.
TEST(SerialPty, LateAnswerChangesNothing)
{
    in_child([] {
        setenv("KELVANE_TERM", "auto", 1);
        PtyPair pty;
        open_com1(pty);
        const auto door_writes = [](const std::string& text) {
            for (const char c : text)
                com_putc(c);
            dos_delay(10);  // the short run goes out at the idle point, as the banner's pause sends it
        };
        door_writes("\x1b[0m");  // the line's first bytes: the thread has had its look
        EXPECT_EQ(pty.read_for(5, "\x1b[0m"), "\x1b[0m");
        door_writes("\x1b[2J");
        const std::string asked = pty.read_for(5, "\x1b[6n\x1b[H");
        const auto question = std::chrono::steady_clock::now();
        ASSERT_NE(asked.find("\x1b[6n"), std::string::npos) << asked;
        std::this_thread::sleep_until(question + std::chrono::milliseconds(500));
        door_writes("\x1b[!");
        EXPECT_EQ(pty.read_for(5, "\x1b[!"), "\x1b[!");
        std::this_thread::sleep_until(question + std::chrono::seconds(2));
        pty.write_all("\x1b[2;1R");  // xterm's
        EXPECT_EQ(take_for(1, 0.5), "") << "the answer is no key";
        pty.write_all("k");
        EXPECT_EQ(take_for(1, 5), "k");
        door_writes("\x0c.");  // a BBS terminal's form feed clears by itself
        EXPECT_EQ(pty.read_for(5, "."), "\x0c.") << "no xterm clear and home";
        com_close();
    });
}

}  // namespace
