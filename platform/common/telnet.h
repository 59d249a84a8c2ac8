// The telnet byte stream of a caller's connection, as a pure filter: no
// descriptors, no time, the state carried from one read to the next so
// that a command split anywhere between two reads means the same.
//
// The door offers what a BBS's telnet server offers (it will echo and
// suppress go-ahead, and binary both ways), so that a client in line mode
// sends each key as it is typed. Options follow the rules of RFC 1143:
// each side of each option is off, on, or asked for; only a change of
// state is answered, never what is already in force, so no loop can start
// with a client or with a BBS in front that follows them. A far side that
// does not is bounded: a refusal is said once, and each side of an option
// answers at most TELNET_ANSWERS_MAX times in a line's life.
//
// On a connection the BBS negotiated before the door got it the door
// cannot know what was agreed: the first demand to stop an option the
// door holds off (DONT, WONT) is acknowledged anyway, once.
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

// The options the door offers, as RFC 856, 857 and 858 number them.
constexpr uint8_t TELNET_BINARY = 0;
constexpr uint8_t TELNET_ECHO = 1;
constexpr uint8_t TELNET_SGA = 3;

constexpr int TELNET_ANSWERS_MAX = 8;  // per option and side, in a line's life
// The offer, then every answer a line can owe.
constexpr size_t TELNET_OFFER_BYTES = 4 * 3;
constexpr size_t TELNET_WIRE_MAX = TELNET_OFFER_BYTES + 2 * 256 * TELNET_ANSWERS_MAX * 3;

// One side of one option: the door's (WILL/WONT, the far side's DO/DONT)
// or the far side's (its WILL/WONT, the door's DO/DONT).
struct TelnetSide {
    enum Q : uint8_t { NO, YES, WANT_YES } q = NO;  // the door never asks for an option off
    bool said_off = false;  // the far side has been told it is off
    uint8_t answers = 0;
};

struct TelnetIn {
    enum State : uint8_t { DATA, IAC, OPTION, SUB, SUB_IAC } state = DATA;
    uint8_t verb = 0;  // WILL, WONT, DO or DONT awaiting its option
    TelnetSide us[256];
    TelnetSide him[256];
};

// The door's offer on a new telnet line, appended to `wire` (before any
// byte of the door's): WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL BINARY,
// DO BINARY; those sides are asked for from then on.
void telnet_offer(TelnetIn& in, std::string* wire);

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
