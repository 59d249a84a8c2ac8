// What each kind of line says of itself to the binding: whether it has
// modem lines, and whether its writes ever wait; and that a short run the
// driver's flow hands over reaches the line there and then.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/linux/link.h"
#include "platform/linux/linux_ports.h"
#include "serial/com.h"
#include "tests/support/com1_pty.h"
#include "tests/support/in_child.h"
#include "tests/support/pty.h"

namespace {

// A connected stream socket pair: [0] the caller's end, [1] the door's.
struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair()
    {
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0)
            abort();
    }
};

// `fd` as the number `at`, which was open when the program started (as
// what a BBS hands over is); returns `at`.
int handed_over(int fd, int at)
{
    if (dup2(fd, at) != at)
        abort();
    close(fd);
    return at;
}

struct Kind {
    const char* name;
    // Opens the link (in the test's child); the far ends stay open.
    std::function<std::unique_ptr<linux_host::Link>(linux_host::LinkRefusal*)> open;
    bool modem_lines;
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

class LinkKind : public ::testing::TestWithParam<Kind> {};

// A link without modem lines is paced by its far side's reading, as a
// socket is, and its writes never wait: the driver's flow may send.
TEST_P(LinkKind, SaysWhetherItHasModemLinesAndNeverWaits)
{
    in_child([] {
        linux_host::LinkRefusal why;
        const std::unique_ptr<linux_host::Link> link = GetParam().open(&why);
        ASSERT_TRUE(link) << why.reason;
        EXPECT_EQ(link->has_modem_lines(), GetParam().modem_lines);
        EXPECT_TRUE(link->write_never_waits());
    });
}

INSTANTIATE_TEST_SUITE_P(Kinds, LinkKind, ::testing::Values(
    Kind{"inherited_socket", [](linux_host::LinkRefusal* why) {
        static SocketPair s;
        return linux_host::link_open_fd(handed_over(s.fd[1], STDIN_FILENO), false, why);
    }, false},
    Kind{"telnet_socket", [](linux_host::LinkRefusal* why) {
        static SocketPair s;
        return linux_host::link_open_telnet(handed_over(s.fd[1], STDIN_FILENO), why);
    }, false},
    Kind{"own_socket", [](linux_host::LinkRefusal*) {
        static SocketPair s;
        return linux_host::link_socket(s.fd[1]);
    }, false},
    Kind{"two_pipes", [](linux_host::LinkRefusal* why) {
        static int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            abort();
        return linux_host::link_open_pair(handed_over(in[0], STDIN_FILENO), handed_over(out[1], STDERR_FILENO), why);
    }, false},
    Kind{"inherited_terminal", [](linux_host::LinkRefusal* why) {
        static PtyPair pty;
        return linux_host::link_open_fd(handed_over(open(pty.slave.c_str(), O_RDWR | O_NOCTTY), STDIN_FILENO), false, why);
    }, false},
    Kind{"pseudo_terminal_by_path", [](linux_host::LinkRefusal* why) {
        static PtyPair pty;
        return linux_host::link_open_device(pty.slave, "KELVANE_COM1", true, why);
    }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A BBS's socket left blocking stays so: the door asks each write not to
// wait instead, and a caller who reads nothing fills it without a hang.
TEST(BlockingSocket, KeepsItsFlagsAndIsNeverWaitedOn)
{
    in_child([] {
        SocketPair s;
        linux_host::LinkRefusal why;
        const std::unique_ptr<linux_host::Link> link = linux_host::link_open_fd(handed_over(s.fd[1], STDIN_FILENO), false, &why);
        ASSERT_TRUE(link) << why.reason;
        EXPECT_EQ(fcntl(link->out_fd(), F_GETFL) & O_NONBLOCK, 0) << "the BBS's description keeps its flags";
        static uint8_t block[65536];
        ssize_t w = 0;
        for (int i = 0; i < 1000 && (w = link->write(block, sizeof block)) > 0; i++) {
        }
        EXPECT_EQ(w, -1);
        EXPECT_EQ(errno, EAGAIN);
    });
}

// The driver's flow hands a short run to the line at its idle point, so
// that the caller's answer is on the line when the flush returns.
TEST(ShortRun, IsOnTheLineWhenTheFlushReturns)
{
    in_child([] {
        SocketPair s;
        handed_over(s.fd[1], STDIN_FILENO);
        open_com1_on("fd:0");
        for (const char c : std::string("ok\r\n"))
            ASSERT_EQ(com_putc(uint8_t(c)), uint8_t(c));
        linux_host::tx_queues_flush();
        pollfd p = {s.fd[0], POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 0), 1) << "nothing on the line yet";
        char got[16];
        EXPECT_EQ(recv(s.fd[0], got, sizeof got, MSG_DONTWAIT), 4);
        EXPECT_EQ(std::string(got, 4), "ok\r\n");
    });
}

}  // namespace
