#include "platform/common/telnet.h"

namespace {

bool door_will(uint8_t option) { return option == TELNET_ECHO || option == TELNET_SGA || option == TELNET_BINARY; }
bool far_side_may(uint8_t option) { return option == TELNET_SGA || option == TELNET_BINARY; }

void say(uint8_t verb, uint8_t option, std::string* wire)
{
    const char cmd[3] = {char(TELNET_IAC), char(verb), char(option)};
    wire->append(cmd, 3);
}

// The option of a WILL, WONT, DO or DONT has arrived: the far side asks
// for a side of it on or off, or answers the door's offer.
void negotiate(TelnetIn& in, uint8_t option, std::string* answer)
{
    const bool ours = in.verb == TELNET_DO || in.verb == TELNET_DONT;
    const bool on = in.verb == TELNET_WILL || in.verb == TELNET_DO;
    TelnetSide& side = ours ? in.us[option] : in.him[option];
    const uint8_t yes = ours ? TELNET_WILL : TELNET_DO, no = ours ? TELNET_WONT : TELNET_DONT;
    if (side.answers >= TELNET_ANSWERS_MAX)
        return;  // a far side that keeps changing its mind is heard no more on this
    uint8_t reply = 0;
    if (on) {
        if (side.q == TelnetSide::NO) {
            if (ours ? door_will(option) : far_side_may(option)) {
                side.q = TelnetSide::YES;
                side.said_off = false;
                reply = yes;
            } else if (!side.said_off) {
                side.said_off = true;
                reply = no;  // refused, once: a repeated request is not a change
            }
        } else {
            side.q = TelnetSide::YES;  // the answer to the door's offer, or already so
        }
    } else {
        if (side.q == TelnetSide::YES || (side.q == TelnetSide::NO && !side.said_off))
            reply = no;  // turned off, or off already but perhaps not as the BBS left it
        side.q = TelnetSide::NO;  // from the door's offer, refused, nothing is owed
        side.said_off = true;
    }
    if (reply) {
        side.answers++;
        say(reply, option, answer);
    }
}

// The byte after an IAC, outside a subnegotiation.
void command(TelnetIn& in, uint8_t b)
{
    if (b >= TELNET_WILL && b <= TELNET_DONT) {
        in.verb = b;
        in.state = TelnetIn::OPTION;
    } else if (b == TELNET_SB) {
        in.state = TelnetIn::SUB;
    } else {
        in.state = TelnetIn::DATA;  // a two-byte command (NOP, GA, AYT, a stray SE): nothing to do
    }
}

// One byte from the wire, in whatever state the last left.
void feed(TelnetIn& in, uint8_t b, uint8_t* data, size_t* out, std::string* answer)
{
    switch (in.state) {
    case TelnetIn::DATA:
        if (b == TELNET_IAC)
            in.state = TelnetIn::IAC;
        else
            data[(*out)++] = b;
        break;
    case TelnetIn::IAC:
        if (b == TELNET_IAC) {  // IAC IAC: a data byte 0xFF
            in.state = TelnetIn::DATA;
            data[(*out)++] = b;
        } else {
            command(in, b);
        }
        break;
    case TelnetIn::OPTION:
        negotiate(in, b, answer);
        in.state = TelnetIn::DATA;
        break;
    case TelnetIn::SUB:
        if (b == TELNET_IAC)
            in.state = TelnetIn::SUB_IAC;
        break;
    case TelnetIn::SUB_IAC:
        if (b == TELNET_SE) {
            in.state = TelnetIn::DATA;
        } else if (b == TELNET_IAC) {  // a 0xFF of the subnegotiation's own
            in.state = TelnetIn::SUB;
        } else {
            command(in, b);  // the far side forgot the SE: the subnegotiation ends here
        }
        break;
    }
}
}  // namespace

void telnet_offer(TelnetIn& in, std::string* wire)
{
    const uint8_t ours[] = {TELNET_ECHO, TELNET_SGA, TELNET_BINARY};
    for (const uint8_t option : ours) {
        in.us[option].q = TelnetSide::WANT_YES;
        say(TELNET_WILL, option, wire);
    }
    in.him[TELNET_BINARY].q = TelnetSide::WANT_YES;
    say(TELNET_DO, TELNET_BINARY, wire);
}

size_t telnet_in(TelnetIn& in, const uint8_t* wire, size_t n, uint8_t* data, std::string* answer)
{
    size_t out = 0;
    for (size_t i = 0; i < n; i++)
        feed(in, wire[i], data, &out, answer);
    return out;
}

void telnet_out(const uint8_t* data, size_t n, std::string* wire)
{
    for (size_t i = 0; i < n; i++) {
        wire->push_back(char(data[i]));
        if (data[i] == TELNET_IAC)
            wire->push_back(char(TELNET_IAC));
    }
}
