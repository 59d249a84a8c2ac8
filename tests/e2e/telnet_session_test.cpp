// A telnet caller on a socket the door inherits, named by KELVANE_COM1 or
// by DOOR32.SYS: 0xFF both ways, negotiation in the caller's keys, Enter as
// CR LF or CR NUL, and the far side closing.
#include <gtest/gtest.h>

#include <memory>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/files.h"
#include "tests/support/tutorial_stream.h"

namespace {

using namespace std::string_literals;

const std::string bin = KELVANE_BIN;
constexpr int DOOR_FD = 3;

// Screen files of 30 and 50 lines: a more-prompt after each 22, and a 0xFF
// (and the other bytes telnet gives a meaning) in every line.
std::string screen(const char* name, int lines)
{
    std::string s;
    for (int i = 1; i <= lines; i++)
        s += std::string(name) + " line " + std::to_string(i) + " \xff\xfd\xfb\xf0 \xff\xff end\n";
    return s;
}

const std::string more = "<N>onstop or <ENTER> for more? ";
const std::string erased = "\r" + std::string(31, ' ') + "\r";

// The lines `from`-`to` (from 1) of a screen file as the door sends them.
std::string lines_of(const std::string& file, int from, int to)
{
    std::string out;
    int line = 1;
    for (size_t at = 0; at < file.size(); line++) {
        const size_t nl = file.find('\n', at);
        if (line >= from && line <= to)
            out += on_line(file.substr(at, nl + 1 - at));
        at = nl + 1;
    }
    return out;
}

struct Naming {
    const char* name;
    const char* config;  // the type word
    const char* drop_file;
    std::string drop;
    const char* env;  // KELVANE_COM1, or ""
};

const Naming namings[] = {
    {"variable", "GAP", "DOOR.SYS",
     [] {
         std::string s = "COM1:\r\n38400\r\n";
         for (int line = 3; line <= 36; line++)
             s += (line == 10 ? std::string("Jane Caller") : line == 20 ? "GR" : line == 19 ? "45" : "x") + "\r\n";
         return s;
     }(),
     "telnet:3"},
    {"door32", "DOOR32", "DOOR32.SYS", "2\r\n3\r\n38400\r\nA BBS 1.0\r\n7\r\nJane Caller\r\nJane\r\n20\r\n45\r\n1\r\n1\r\n",
     ""},
};

class TelnetDoor : public ::testing::Test {
protected:
    TempDir dir;
    int caller = -1;
    int doors_end = -1;  // the test's copy, to see what the door has not read yet
    std::unique_ptr<DoorProcess> door;
    std::string wire;  // as received
    const std::string help1 = screen("one", 30), help2 = screen("two", 50);

    void start(const Naming& n)
    {
        dir.write(n.drop_file, n.drop);
        dir.write("door.cfg", std::string(n.config) + "\n" + dir.path() + "\nSysop Sam\nThe Board\n0\n");
        dir.write("help1.ans", help1);
        dir.write("help2.ans", help2);
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        std::vector<std::pair<std::string, std::string>> env;
        if (*n.env)
            env.emplace_back("KELVANE_COM1", n.env);
        door = std::make_unique<DoorProcess>(std::vector<std::string>{bin, "door.cfg"}, dir.path(), env,
                                             std::map<int, int>{{DOOR_FD, sv[1]}});
        doors_end = sv[1];
        caller = sv[0];
    }
    void TearDown() override
    {
        close(caller);
        close(doors_end);
    }
    // Sends `bytes` once the door has read all sent before: a read of their own.
    void send_piece(const std::string& bytes)
    {
        for (int unread = 1, tries = 0; unread > 0 && tries < 1000; tries++) {
            ioctl(doors_end, FIONREAD, &unread);
            if (unread)
                poll(nullptr, 0, 1);
        }
        send_bytes(bytes);
    }
    // Up to the third more-prompt, when each key answered one prompt.
    std::string to_third() const
    {
        return stream_banner(true) + lines_of(help1, 1, 22) + more + erased + lines_of(help1, 23, 30) +
               stream_continue(true) + lines_of(help2, 1, 22) + more + erased + lines_of(help2, 23, 44) + more;
    }

    void send_bytes(const std::string& bytes) { ASSERT_EQ(send(caller, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }

    // Reads until the caller's data, decoded, holds `text` (within ten seconds).
    void until(const std::string& text)
    {
        for (int tries = 0; tries < 1000 && data().find(text) == std::string::npos; tries++) {
            pollfd p = {caller, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = recv(caller, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            wire.append(buf, size_t(n));
        }
        ASSERT_NE(data().find(text), std::string::npos) << "waited for " << text;
    }
    // The wire without its commands: every 0xFF must come doubled; the
    // commands found go to `commands`.
    std::string data(std::string* commands = nullptr)
    {
        std::string d;
        for (size_t i = 0; i < wire.size(); i++) {
            if (wire[i] == '\xff' && i + 1 < wire.size() && wire[i + 1] != '\xff') {
                if (commands)
                    *commands += wire.substr(i, 3);
                i += 2;
                continue;
            }
            d += wire[i];
            if (wire[i] == '\xff')
                i++;
        }
        return d;
    }
};

class Telnet : public TelnetDoor, public ::testing::WithParamInterface<Naming> {
protected:
    void SetUp() override { start(GetParam()); }
};

// Each key answers one prompt. Were the LF of a CR LF (or the NUL of a CR
// NUL, or a byte of the negotiation) to reach the door, the 'N' meant for
// "Press any key" would land on the next more-prompt and skip a page's
// prompt: the stream would differ.
TEST_P(Telnet, TheWholeSessionKeyForKey)
{
    until(more);
    send_bytes("\xff\xfd\x01\xff\xfb\x1f\xff\xfa\x1f\x00\x4e\x00\x0d\xff\xf0"s  // DO ECHO, WILL NAWS, a window size
               "\r\n"                                                          // Enter at the first more-prompt
               "\xff\xfe\x01\xff\xfd\x4eN\xff\xfe\x01"s                        // DONT ECHO (twice), DO 'N', the key
               "\r\0"s);                                                       // Enter at the second more-prompt
    until(to_third());
    EXPECT_EQ(data(), to_third());
    send_bytes("\r\xff\xf1\n");  // Enter, with a NOP between CR and LF
    until(stream_continue(true).substr(0, 20));
    send_bytes("\xff\xff");      // 0xFF is a key like any other
    ASSERT_EQ(door->wait(), 0) << door->console();
    until(stream_closing(true));
    std::string commands;
    EXPECT_EQ(data(&commands), to_third() + erased + lines_of(help2, 45, 50) + stream_continue(true) +
                                   stream_closing(true));
    // The door's offer, then only the changes: the window size refused,
    // echo turned off once, the unknown option refused.
    EXPECT_EQ(commands, telnet_offer_stream +
                            "\xff\xfe\x1f\xff\xfc\x01\xff\xfcN");
    EXPECT_EQ(door->console().find("Carrier Lost"), std::string::npos);
}

TEST_P(Telnet, FarSideClosingIsCarrierLoss)
{
    until(more);
    shutdown(caller, SHUT_RDWR);
    ASSERT_EQ(door->wait(), 0);
    EXPECT_NE(door->console().find("Carrier Lost!!!!!"), std::string::npos) << door->console();
}

// Malformed telnet at the first more-prompt, with the one Enter that
// answers it; then the key for "Press any key" and the Enter for the next
// more-prompt. A data byte lost or added moves a key to another prompt.
struct Malformed {
    const char* name;
    std::vector<std::string> pieces;  // each in a read of its own
};

class TelnetMalformed : public TelnetDoor, public ::testing::WithParamInterface<Malformed> {
protected:
    void SetUp() override { start(namings[0]); }
};

TEST_P(TelnetMalformed, LosesNoKey)
{
    until(more);
    for (const std::string& piece : GetParam().pieces)
        send_piece(piece);
    send_piece("N\r");
    until(to_third());
    EXPECT_EQ(data(), to_third());
    shutdown(caller, SHUT_RDWR);
    EXPECT_EQ(door->wait(), 0);
}

std::string flood()
{
    std::string s;
    for (int round = 0; round < 100; round++)
        for (int opt = 0; opt < 256; opt++)
            s += "\xff\xfd"s + char(opt) + "\xff\xfb"s + char(opt) + "\xff\xfe"s + char(opt) + "\xff\xf1"s;
    return s;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Named, Telnet, ::testing::ValuesIn(namings),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Cases, TelnetMalformed, ::testing::Values(
    Malformed{"lone_iac_at_the_end_of_a_read", {"\xff", "\xff\r\xff", "\xf1"}},
    Malformed{"command_split_across_reads", {"\xff\xfd", "\x03\xff", "\xfb", "\x01\r"}},
    Malformed{"enter_split_across_reads", {"\r", "\n"}},
    Malformed{"cr_nul_split_across_reads", {"\r", "\0"s}},
    Malformed{"unterminated_subnegotiation_ended_by_a_command", {"\xff\xfa\x18\x00xterm-256color"s, "\xff\xf1\r"}},
    Malformed{"subnegotiation_longer_than_any_clients",
              {"\xff\xfa\x27\x00"s + std::string(5000, 'N'), "\xff\xf0\r"}},  // N: were it keys, nonstop
    Malformed{"flood_of_negotiation", {flood() + "\r" + flood()}}),
    [](const auto& info) { return std::string(info.param.name); });
