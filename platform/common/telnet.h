// The telnet byte stream of an inherited connection, as a pure filter:
// no descriptors, no time, the state carried from one read to the next so
// that a command split anywhere between two reads means the same.
//
// The BBS negotiated the connection before the door got it, and the door
// cannot know what was agreed. So it agrees to nothing and answers only
// what a side that has negotiated must answer: a demand to stop an option
// (DONT, WONT) is acknowledged, once per option, which cannot start a
// loop whatever the far side believes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The commands, as RFC 854 numbers them.
constexpr uint8_t TELNET_SE = 240;
constexpr uint8_t TELNET_NOP = 241;
constexpr uint8_t TELNET_SB = 250;
constexpr uint8_t TELNET_WILL = 251;
constexpr uint8_t TELNET_WONT = 252;
constexpr uint8_t TELNET_DO = 253;
constexpr uint8_t TELNET_DONT = 254;
constexpr uint8_t TELNET_IAC = 255;

struct TelnetIn {
    enum State : uint8_t { DATA, IAC, OPTION, SUB, SUB_IAC } state = DATA;
    uint8_t verb = 0;         // WILL, WONT, DO or DONT awaiting its option
    bool acked_dont[256] = {};  // WONT sent for the option
    bool acked_wont[256] = {};  // DONT sent for the option
};

// A subnegotiation (a window size, a terminal type, a whole environment)
// is taken out up to its IAC SE however long it is: nothing of it is kept,
// so its length costs nothing. Any other command ends it too (a client
// that forgot the SE, or does not double its 0xFF bytes in it).
//
// Takes `n` bytes from the wire. The caller's data bytes (at most `n`) go
// to `data`, their count is returned; answers owed to the far side are
// appended to `answer`.
size_t telnet_in(TelnetIn& in, const uint8_t* wire, size_t n, uint8_t* data, std::string* answer);

// The wire form of data bytes: each 0xFF twice.
void telnet_out(const uint8_t* data, size_t n, std::string* wire);
