// Lines the door inherits: a telnet socket through the host's UART model
// and the driver, a terminal handed over by its number, and descriptors
// that are no line. Each case runs in a child: the link binds once.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include "door/session.h"
#include "platform/idle.h"
#include "platform/ports.h"
#include "platform/uart_regs.h"
#include "serial/com.h"
#include "tests/support/files.h"
#include "tests/support/child.h"
#include "tests/support/in_child.h"
#include "tests/support/com1_pty.h"
#include "tests/support/pty.h"
#include "tests/support/tutorial_stream.h"

namespace {

using namespace std::string_literals;  // the wire holds NULs

// The door's end of a socket pair on its standard input, as a BBS started
// on a connection would leave it; returns the caller's end.
int telnet_on_stdin()
{
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0 || dup2(sv[1], STDIN_FILENO) < 0)
        abort();
    close(sv[1]);
    return sv[0];
}

void send_all(int fd, const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        done += size_t(n);
    }
}

// Takes what the driver has received until the link has read all that was
// sent to it, so that the next piece comes in a read of its own.
void drain(std::string* got)
{
    for (int unread = 1; unread > 0;) {
        ioctl(STDIN_FILENO, FIONREAD, &unread);
        for (int16_t c; (c = com_getc()) >= 0;)
            *got += char(c);
        std::this_thread::yield();
    }
}

// Then the last of it, through the model and the interrupt.
void take(std::string* got, size_t until)
{
    while (got->size() < until) {
        for (int16_t c; (c = com_getc()) >= 0;)
            *got += char(c);
        if (got->size() < until)
            platform_idle();
    }
}

// Pieces, each read by the door on its own, and the bytes the driver gets.
struct Pieces {
    const char* name;
    std::vector<std::string> pieces;
    std::string data;
};

std::string flood_with_keys()
{
    std::string s;
    for (int i = 0; i < 3000; i++) {
        const char opt = char(i % 256);
        s += "\xff\xfd"s + opt + "\xff\xfb"s + opt + "\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s;
        if (i % 3 == 0)
            s += char('a' + i % 26);
    }
    return s;
}

std::string flood_keys()
{
    std::string s;
    for (int i = 0; i < 3000; i += 3)
        s += char('a' + i % 26);
    return s;
}

class TelnetDriver : public ::testing::TestWithParam<Pieces> {};

TEST_P(TelnetDriver, LosesNoDataByte)
{
    in_child([] {
        const int caller = telnet_on_stdin();
        open_com1_on("telnet:0");
        std::string got;
        for (const std::string& piece : GetParam().pieces) {
            for (size_t at = 0; at < piece.size(); at += 4096) {  // within what the ring holds
                send_all(caller, piece.substr(at, 4096));
                drain(&got);
            }
        }
        take(&got, GetParam().data.size());
        EXPECT_EQ(got, GetParam().data);
        EXPECT_EQ(com_carrier(), 1);
        com_close();
    });
}

INSTANTIATE_TEST_SUITE_P(Reads, TelnetDriver, ::testing::Values(
    Pieces{"lone_iac_at_the_end_of_a_read", {"ab\xff", "\xff" "cd"}, "ab\xff" "cd"},
    Pieces{"command_split_over_three_reads", {"x\xff", "\xfd", "\x01y"}, "xy"},
    Pieces{"cr_then_lf_in_the_next_read", {"\r", "\n", "z\r", "\0w"s}, "\rz\rw"},
    Pieces{"subnegotiation_over_reads", {"\xff\xfa\x1f", "\x00\x50\x00"s, "\x18\xff", "\xf0ok"}, "ok"},
    Pieces{"unterminated_subnegotiation", {"\xff\xfa\x18", "\x00xterm"s, "\xff\xf1k"}, "k"},
    Pieces{"flood_of_negotiation", {flood_with_keys()}, flood_keys()},
    Pieces{"every_byte_value", {[] {
        std::string s;
        for (int b = 0; b < 256; b++)
            s += b == 0xFF ? "\xff\xff"s : std::string(1, char(b));
        return s;
    }()}, [] {
        std::string s;
        for (int b = 0; b < 256; b++)
            if (b != 0x11 && b != 0x13)  // XON and XOFF are flow control on every link
                s += char(b);
        return s;
    }()}),
    [](const auto& info) { return std::string(info.param.name); });

// CR LF and CR NUL are one Enter on every kind of line, the LF or NUL in
// a read of its own included: a client that sends them answers one prompt.
struct LineKind {
    const char* name;
    bool socket;       // else a pseudo-terminal
    const char* link;  // null: the pseudo-terminal by its path
};
class OneEnter : public ::testing::TestWithParam<LineKind> {};

TEST_P(OneEnter, CrLfAndCrNul)
{
    in_child([] {
        const LineKind& k = GetParam();
        PtyPair pty;
        int caller = -1;
        if (k.socket) {
            caller = telnet_on_stdin();
        } else if (k.link) {
            const int slave = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
            ASSERT_GE(slave, 0);
            dup2(slave, STDIN_FILENO);
            close(slave);
        }
        open_com1_on(k.link ? k.link : pty.slave);
        const std::vector<std::string> pieces = {"a\r", "\nb\r", "\0c"s, "\r\n"};
        const size_t after[] = {2, 4, 5, 6};
        std::string got;
        for (size_t i = 0; i < pieces.size(); i++) {
            if (k.socket)
                send_all(caller, pieces[i]);
            else
                pty.write_all(pieces[i]);
            take(&got, after[i]);
        }
        usleep(100000);
        for (int16_t c; (c = com_getc()) >= 0;)
            got += char(c);
        EXPECT_EQ(got, "a\rb\rc\r");
        com_close();
    });
}

INSTANTIATE_TEST_SUITE_P(Lines, OneEnter, ::testing::Values(
    LineKind{"device", false, nullptr},
    LineKind{"fd_terminal", false, "fd:0"},
    LineKind{"fd_socket", true, "fd:0"},
    LineKind{"telnet", true, "telnet:0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The door's offer goes first; then only a change of state is answered:
// the offer agreed to, nothing; the caller's window size refused; echo
// turned off, once; a demand to stop what is off already, once.
TEST(TelnetLink, OffersThenAnswersOnlyChanges)
{
    in_child([] {
        const int caller = telnet_on_stdin();
        open_com1_on("telnet:0");
        std::string got;
        send_all(caller, "\xff\xfd\x01\xff\xfb\x1f\xff\xfe\x01\xff\xfe\x01\xff\xfc\x18k");
        take(&got, 1);
        EXPECT_EQ(got, "k");
        com_putc('!');
        std::string answer;
        while (answer.find('!') == std::string::npos) {
            char buf[64];
            const ssize_t n = recv(caller, buf, sizeof buf, 0);
            ASSERT_GT(n, 0);
            answer.append(buf, size_t(n));
        }
        EXPECT_EQ(answer, telnet_offer_stream +
                              "\xff\xfe\x1f\xff\xfc\x01\xff\xfe\x18!");
        com_close();
    });
}

// Every 0xFF goes out doubled while the caller reads slowly and the door's
// transmitter waits for room.
TEST(TelnetLink, DoublesEveryFfToASlowCaller)
{
    std::mt19937 rng(13);
    std::string sent;
    for (int i = 0; i < 32 * 1024; i++)
        sent += rng() % 3 == 0 ? '\xff' : char(rng());
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const int small = 2048;
    setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(60);
        dup2(sv[1], STDIN_FILENO);
        close(sv[0]);
        close(sv[1]);
        open_com1_on("telnet:0");
        for (unsigned char c : sent)
            if (com_putc(c) != c)
                _exit(2);
        while (!(port_in(COM1_BASE + UART_LSR) & UART_LSR_TEMT))  // ends once the link took all
            platform_idle();
        _exit(0);
    }
    close(sv[1]);
    std::string wire;
    char buf[7];  // a little at a time: the door's transmitter fills and waits
    for (ssize_t n; (n = recv(sv[0], buf, sizeof buf, 0)) > 0;)
        wire.append(buf, size_t(n));
    close(sv[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string offer = telnet_offer_stream;
    ASSERT_EQ(wire.substr(0, offer.size()), offer) << "the door's offer, first";
    std::string data;
    for (size_t i = offer.size(); i < wire.size(); i++) {
        if (wire[i] == '\xff') {
            ASSERT_TRUE(i + 1 < wire.size() && wire[i + 1] == '\xff') << "a lone IAC at " << i;
            i++;
        }
        data += wire[i];
    }
    EXPECT_TRUE(data == sent) << data.size() << " of " << sent.size() << " bytes, first difference at "
                              << std::mismatch(data.begin(), data.end(), sent.begin()).first - data.begin();
}

// Keys the caller typed before the driver was ready: start-up opens the
// line first, and the driver's set-up empties the receiver of a stale
// byte, which must not be one of them.
TEST(Typeahead, BeforeTheDriverIsReadyArrivesWhole)
{
    in_child([] {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        const std::string keys = "typed ahead";
        ASSERT_EQ(write(sv[0], keys.data(), keys.size()), ssize_t(keys.size()));
        ASSERT_GE(dup2(sv[1], STDIN_FILENO), 0);  // a descriptor the door started with
        close(sv[1]);
        setenv("KELVANE_COM1", "fd:0", 1);
        door_session_reset();
        PortLinkError err;
        ASSERT_EQ(port_link_open(1, 0, &err), 1) << err.reason;
        usleep(100 * 1000);  // the link's thread has read the keys by now
        com_reset();
        com_open(1);
        com_configure(115200, 8, 0, 1);
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.size() < keys.size() && std::chrono::steady_clock::now() < until) {
            for (int16_t c; (c = com_getc()) >= 0;)
                got += char(c);
            if (got.size() < keys.size())
                platform_idle();
        }
        EXPECT_EQ(got, keys);
        com_close();
    });
}

// Standard input and output on a pipe each: bytes in on one, out on the
// other to a slow reader, and the end of the input is the carrier's.
TEST(StdioPipes, BothWaysThenTheEndOfInputIsCarrierLoss)
{
    std::mt19937 rng(7);
    std::string sent, keys;
    for (int i = 0; i < 32 * 1024; i++)
        sent += char(rng());
    for (int i = 0; i < 1000; i++)
        keys += char('a' + i % 26);
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    fcntl(out[1], F_SETPIPE_SZ, 4096);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(60);
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        for (int fd : {in[0], in[1], out[0], out[1]})
            close(fd);
        open_com1_on("stdio");
        for (unsigned char c : sent)
            if (com_putc(c) != c)
                _exit(2);
        std::string got;
        take(&got, keys.size());
        if (got != keys)
            _exit(3);
        while (!(port_in(COM1_BASE + UART_LSR) & UART_LSR_TEMT))
            platform_idle();
        while (com_carrier())
            platform_idle();
        _exit(0);
    }
    close(in[0]);
    close(out[1]);
    ASSERT_EQ(write(in[1], keys.data(), keys.size()), ssize_t(keys.size()));
    std::string wire;
    char buf[7];  // a little at a time: the door's transmitter fills and waits
    for (ssize_t n; wire.size() < sent.size() && (n = read(out[0], buf, sizeof buf)) > 0;)
        wire.append(buf, size_t(n));
    close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(wire == sent) << wire.size() << " of " << sent.size() << " bytes";
}

// What stands on the descriptor when the door looks, and what it says.
struct Refusal {
    const char* name;
    const char* link;  // KELVANE_COM1
    std::function<void(const TempDir&)> make;  // sets up standard input (and output)
    const char* device;
    const char* reason;
};

void on_stdin(int fd)
{
    if (fd < 0 || dup2(fd, STDIN_FILENO) < 0)
        abort();
    close(fd);
}

int tcp_socket() { return socket(AF_INET, SOCK_STREAM, 0); }

class InheritedRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(InheritedRefusal, NamesTheLineAndWhy)
{
    TempDir dir;
    in_child([&dir] {
        GetParam().make(dir);
        setenv("KELVANE_COM1", GetParam().link, 1);
        PortLinkError err;
        EXPECT_EQ(port_link_open(1, 0, &err), 0);
        EXPECT_STREQ(err.device, GetParam().device);
        EXPECT_STREQ(err.reason, GetParam().reason);
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, InheritedRefusal, ::testing::Values(
    Refusal{"closed", "fd:77", [](const TempDir&) {}, "descriptor 77", "not an open descriptor"},
    Refusal{"opened_by_the_door_itself", "telnet:200", [](const TempDir&) {
        if (dup2(open("/dev/null", O_RDONLY), 200) != 200)  // after start: the door's own
            abort();
    }, "telnet descriptor 200", "not an open descriptor"},
    Refusal{"negative", "telnet:-1", [](const TempDir&) {}, "telnet descriptor -1", "not an open descriptor"},
    Refusal{"no_number", "fd:x1", [](const TempDir&) {}, "descriptor x1", "not a descriptor number"},
    Refusal{"empty_number", "telnet:", [](const TempDir&) {}, "telnet descriptor ", "not a descriptor number"},
    Refusal{"regular_file_for_telnet", "telnet:0", [](const TempDir& d) {
        on_stdin(open(d.write("log", "a BBS log\n").c_str(), O_RDWR));
    }, "telnet descriptor 0", "not a socket but a regular file"},
    Refusal{"terminal_for_telnet", "telnet:0", [](const TempDir&) {
        static PtyPair pty;
        on_stdin(open(pty.slave.c_str(), O_RDWR | O_NOCTTY));
    }, "telnet descriptor 0", "not a socket but a terminal"},
    Refusal{"pipe", "fd:0", [](const TempDir&) {
        int p[2];
        if (pipe(p) != 0)
            abort();
        on_stdin(p[0]);
    }, "descriptor 0", "not a terminal or a socket but a pipe"},
    Refusal{"null_device", "fd:0", [](const TempDir&) { on_stdin(open("/dev/null", O_RDWR)); },
            "descriptor 0", "not a terminal or a socket but a character device"},
    Refusal{"listening_socket", "telnet:0", [](const TempDir&) {
        const int s = tcp_socket();
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 1) != 0)
            abort();
        on_stdin(s);
    }, "telnet descriptor 0", "a listening socket, not a caller's connection"},
    Refusal{"unconnected_socket", "telnet:0", [](const TempDir&) { on_stdin(tcp_socket()); },
            "telnet descriptor 0", "a socket not connected to a caller"},
    Refusal{"datagram_socket", "fd:0", [](const TempDir&) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_DGRAM, 0, sv) != 0)
            abort();
        on_stdin(sv[1]);
    }, "descriptor 0", "not a stream socket"},
    Refusal{"stdio_on_the_wrong_ends_of_two_pipes", "stdio", [](const TempDir&) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0 || dup2(out[1], STDOUT_FILENO) < 0)
            abort();
        on_stdin(in[1]);
    }, "standard input and output", "standard input is a pipe's writing end (a line is one terminal or socket "
                                    "on both, or a pipe or socket each)"},
    Refusal{"stdio_on_a_pipe_and_a_file", "stdio", [](const TempDir& d) {
        int in[2];
        if (pipe(in) != 0 || dup2(open(d.write("out", "").c_str(), O_WRONLY), STDOUT_FILENO) < 0)
            abort();
        on_stdin(in[0]);
    }, "standard input and output", "standard output is a regular file (a line is one terminal or socket "
                                    "on both, or a pipe or socket each)"},
    Refusal{"stdio_on_a_listening_socket_and_a_pipe", "stdio", [](const TempDir&) {
        int out[2];
        const int s = tcp_socket();
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (pipe(out) != 0 || dup2(out[1], STDOUT_FILENO) < 0 ||
            bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 1) != 0)
            abort();
        on_stdin(s);
    }, "standard input and output", "standard input is a listening socket, not a caller's connection (a line is "
                                    "one terminal or socket on both, or a pipe or socket each)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A drop file's handle is named as the drop file names it; the sysop's
// own setting, where there is one, is taken instead.
TEST(InheritedHandle, BadHandleNamedWithTheWayOut)
{
    in_child([] {
        unsetenv("KELVANE_COM1");
        port_link_handle(1, PORT_HANDLE_TELNET, -1);
        PortLinkError err;
        EXPECT_EQ(port_link_open(1, 0, &err), 0);
        EXPECT_STREQ(err.device, "comm handle -1");
        EXPECT_STREQ(err.reason, "not an open descriptor (set KELVANE_COM1 to say where the caller is)");
    });
}

TEST(InheritedHandle, SysopsSettingWins)
{
    in_child([] {
        PtyPair pty;
        setenv("KELVANE_COM1", pty.slave.c_str(), 1);
        port_link_handle(1, PORT_HANDLE_SERIAL, 77);
        PortLinkError err;
        EXPECT_EQ(port_link_open(1, 0, &err), 1);
        EXPECT_EQ(err.device, "serial device " + pty.slave);
    });
}

// A terminal handed over by its number is raw while the door has it, and
// exactly as it was (hang-up on close included) once the door has ended.
TEST(InheritedTerminal, RawThenGivenBackAsFound)
{
    PtyPair pty;
    const int slave = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios before;  // as a BBS leaves its node's terminal: cooked, hanging up on close
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_oflag |= OPOST | ONLCR;
    before.c_cflag |= HUPCL;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    in_child_to_exit([&] {
        dup2(slave, STDIN_FILENO);
        open_com1_on("fd:0");
        termios during;
        ASSERT_EQ(tcgetattr(slave, &during), 0);
        EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
        EXPECT_FALSE(during.c_oflag & OPOST);
        pty.write_all("k\r");
        std::string got;
        take(&got, 2);
        EXPECT_EQ(got, "k\r") << "the caller's bytes as typed";
        com_putc('\n');
        EXPECT_EQ(pty.read_for(5, "\n"), "\n") << "no CR added: the line is raw";
        exit(::testing::Test::HasFailure() ? 1 : 0);  // the exit gives the line back
    });
    termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(fcntl(slave, F_GETFL) & O_NONBLOCK, 0) << "the BBS's descriptor keeps its flags";
    close(slave);
}

// A TCP line goes without Nagle's rule while the door has it (a short
// run, such as a prompt behind a page, would otherwise wait for the far
// side's delayed acknowledgement), and gets its own setting back after.
TEST(InheritedSocket, NoNagleWhileTheDoorRunsThenGivenBackAsFound)
{
    const int l = tcp_socket();
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t alen = sizeof a;
    ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(l, 1), 0);
    ASSERT_EQ(getsockname(l, reinterpret_cast<sockaddr*>(&a), &alen), 0);
    const int caller = tcp_socket();
    ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const int door = accept(l, nullptr, nullptr);
    ASSERT_GE(door, 0);
    close(l);
    const auto nodelay = [door] {
        int v = -1;
        socklen_t len = sizeof v;
        return getsockopt(door, IPPROTO_TCP, TCP_NODELAY, &v, &len) == 0 ? v : -1;
    };
    ASSERT_EQ(nodelay(), 0) << "as a BBS's socket starts";
    in_child_to_exit([&] {
        dup2(door, STDIN_FILENO);
        open_com1_on("telnet:0");
        EXPECT_NE(nodelay(), 0) << "every short run goes at once";
        exit(::testing::Test::HasFailure() ? 1 : 0);  // the exit gives the line back
    });
    EXPECT_EQ(nodelay(), 0) << "the BBS's socket as it was";
    close(door);
    close(caller);
}

TEST(TelnetLink, FarSideClosingIsCarrierLoss)
{
    in_child([] {
        const int caller = telnet_on_stdin();
        open_com1_on("telnet:0");
        EXPECT_EQ(com_carrier(), 1);
        close(caller);
        for (int i = 0; i < 50 && com_carrier(); i++)
            platform_idle();
        EXPECT_EQ(com_carrier(), 0);
        com_close();
    });
}

}  // namespace
