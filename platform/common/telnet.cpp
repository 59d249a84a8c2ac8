#include "platform/common/telnet.h"

namespace {

// The option of a WILL, WONT, DO or DONT has arrived.
void negotiate(TelnetIn& in, uint8_t option, std::string* answer)
{
    bool* acked = in.verb == TELNET_DONT ? in.acked_dont : in.verb == TELNET_WONT ? in.acked_wont : nullptr;
    if (!acked || acked[option])
        return;  // WILL and DO: perhaps the answer to the BBS's own offer
    acked[option] = true;
    const char reply[3] = {char(TELNET_IAC), char(in.verb == TELNET_DONT ? TELNET_WONT : TELNET_DONT), char(option)};
    answer->append(reply, 3);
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
