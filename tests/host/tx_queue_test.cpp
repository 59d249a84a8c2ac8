// The transmit queue's order and holds on a real link: telnet answers owed
// while the link is full go out whole and ahead of the door's bytes still
// queued, and a caller's XON during the door's ending lets the last bytes
// (the colour reset) out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/idle.h"
#include "platform/ports.h"
#include "platform/uart_regs.h"
#include "serial/com.h"
#include "tests/support/com1_pty.h"
#include "tests/support/in_child.h"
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
