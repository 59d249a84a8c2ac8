// The Windows links: a COM port by its name or its inherited handle and an
// inherited socket by its handle's number, refused with the reason
// start-up shows; the socket link moving bytes both ways, through a
// protocol's codec when it has one.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/uart_regs.h"
#include "platform/win32/link.h"
#include "tests/support/files.h"
#include "tests/win32/socket_pair.h"

namespace {

using win32::Link;
using win32::LinkRefusal;

// Waits on the link's events until it gives bytes or says the line is gone.
std::string read_some(Link& link)
{
    // A wake-up may bring no bytes for the caller of `read`, so the read is tried again, up to 100
    // times. A wait of five seconds without an event gives up at once.
    for (int round = 0; round < 100; round++) {
        uint8_t buf[64];
        const int n = link.read(buf, sizeof buf);
        // Zero means nothing yet, a negative count that the line is gone. The two marker strings
        // let a test compare either outcome like ordinary bytes.
        if (n != 0)
            return n < 0 ? std::string("<gone>") : std::string(reinterpret_cast<char*>(buf), size_t(n));
        HANDLE events[2];
        const int k = link.events(events, true, false);
        if (k == 0 || WaitForMultipleObjects(DWORD(k), events, FALSE, 5000) == WAIT_TIMEOUT)
            return "<nothing>";
    }
    return "<nothing>";
}

void write_all(Link& link, const std::string& s)
{
    size_t done = 0;
    // Bytes the link has accepted may still be on their way out. Once `done` reaches the size, the
    // loop goes on calling `write` with a length of 0 until `sending` is false.
    while (done < s.size() || link.sending()) {
        const int n = link.write(reinterpret_cast<const uint8_t*>(s.data()) + done, s.size() - done);
        ASSERT_GE(n, 0);
        done += size_t(n);
        HANDLE events[2];
        // Waiting only after a write that took nothing avoids a pause while the link still accepts
        // bytes.
        if (n == 0 && link.events(events, false, true) == 1)
            WaitForSingleObject(events[0], 5000);
    }
}

std::string receive(SOCKET s, size_t n)
{
    std::string got;
    // TCP keeps no message boundaries, so one send may arrive in several pieces. A close or an
    // error ends the loop early and returns what came, which the comparison in the test then
    // shows.
    while (got.size() < n) {
        char buf[64];
        const int r = recv(s, buf, sizeof buf, 0);
        if (r <= 0)
            break;
        got.append(buf, size_t(r));
    }
    return got;
}

struct Refusal {
    const char* name;
    // Any other text is passed to the link as it stands, as the handle's number.
    const char* handle;  // "file", "pipe", "listening": a handle of that kind
    const char* reason;
};
class SocketRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(SocketRefused, WithTheReason)
{
    const Refusal& c = GetParam();
    const std::string kind = c.handle;
    TempDir dir;
    HANDLE h = nullptr, other = nullptr;
    std::string number = kind;
    if (kind == "file") {
        h = CreateFileA(dir.write("x", "x").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    } else if (kind == "pipe") {
        // Only the read end is offered to the link; `other` keeps the write end so that it can be
        // closed below.
        ASSERT_TRUE(CreatePipe(&h, &other, nullptr, 0));
    } else if (kind == "listening") {
        h = reinterpret_cast<HANDLE>(loopback_listener());
    }
    // For the three kinds above, the word is replaced by the real handle's number. For the other
    // cases `h` stays null and nothing needs closing.
    if (h)
        number = std::to_string(reinterpret_cast<uintptr_t>(h));
    LinkRefusal why;
    EXPECT_EQ(win32::link_open_socket(number, &why), nullptr);
    EXPECT_EQ(why.reason, c.reason);
    // A socket has to be closed with closesocket, the file and the pipe with CloseHandle.
    if (kind == "listening")
        closesocket(SOCKET(h));
    else if (h)
        CloseHandle(h);
    if (other)
        CloseHandle(other);
}

INSTANTIATE_TEST_SUITE_P(Cases, SocketRefused, ::testing::Values(
    Refusal{"no_number", "", "not a handle's number"},
    Refusal{"minus_one", "-1", "not a handle's number"},
    Refusal{"words", "socket", "not a handle's number"},
    Refusal{"zero", "0", "no such handle; the BBS must let the door inherit it"},
    Refusal{"not_open", "987652", "no such handle; the BBS must let the door inherit it"},
    Refusal{"a_file", "file", "not a socket"},
    Refusal{"a_pipe", "pipe", "not a socket"},
    Refusal{"listening", "listening", "a listening socket, not a caller's connection"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SocketLink, BytesBothWaysAndTheFarSideClosing)
{
    SOCKET door, caller;
    ASSERT_TRUE(loopback_pair(&door, &caller));
    LinkRefusal why;
    auto link = win32::link_open_socket(handle_number(door), &why);
    ASSERT_NE(link, nullptr) << why.reason;
    // A socket has no modem lines, so the link reports CTS, DSR and carrier as raised while the
    // connection stands.
    EXPECT_EQ(link->modem_in(), UART_MSR_CTS | UART_MSR_DSR | UART_MSR_DCD);
    // The length is given because the text holds a NUL, at which a plain C string would end: 4
    // control bytes and 20 characters make 24. 0xFF would be a command in telnet, and 0x11 and
    // 0x13 are XON and XOFF; without a codec they must all pass unchanged.
    const std::string all("\xff\x00\x11\x13 every byte as it is", 24);
    write_all(*link, all);
    EXPECT_EQ(receive(caller, all.size()), all);
    send(caller, "\xff\r\n", 3, 0);
    EXPECT_EQ(read_some(*link), "\xff\r\n");
    closesocket(caller);
    EXPECT_EQ(read_some(*link), "<gone>");
}

// A serial handle from the drop file that is none is refused and left to
// its owner.
TEST(CommLink, InheritedHandleRefusedWithTheReason)
{
    TempDir dir;
    const HANDLE file = CreateFileA(dir.write("x", "x").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    // NUL is a character device, as a COM port is, so it shows that the handle's file type alone
    // is not enough to be accepted.
    const HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    struct {
        std::string number, reason;
    } const cases[] = {
        {"", "not a handle's number"},
        {"-5", "not a handle's number"},
        {"987652", "no such handle; the BBS must let the door inherit it"},
        {std::to_string(reinterpret_cast<uintptr_t>(file)), "not a serial port"},
        {std::to_string(reinterpret_cast<uintptr_t>(nul)), "not a serial port"},
    };
    for (const auto& c : cases) {
        LinkRefusal why;
        EXPECT_EQ(win32::link_open_comm_handle(c.number, &why), nullptr) << c.number;
        EXPECT_EQ(why.reason, c.reason) << c.number;
    }
    // CloseHandle succeeds only on a handle that is still open, so this fails if a refusal had
    // closed it.
    EXPECT_TRUE(CloseHandle(file)) << "still the owner's";
    EXPECT_TRUE(CloseHandle(nul));
}

TEST(CommLink, RefusedWithTheReason)
{
    LinkRefusal why;
    EXPECT_EQ(win32::link_open_comm("COM199", &why), nullptr);
    EXPECT_EQ(why.reason, "no such port");
    // This name opens, unlike COM199, but what it opens has no serial settings, so the reason
    // differs.
    EXPECT_EQ(win32::link_open_comm("\\\\.\\NUL", &why), nullptr);
    EXPECT_EQ(why.reason, "not a serial port");
}

}  // namespace
