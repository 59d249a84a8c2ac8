// libFuzzer: the telnet filter on any wire, cut into reads anywhere. The
// caller's data is what a plain reading of the wire as a whole gives, every
// read gives at most its own bytes, and the only answers are one WONT per
// DONT and one DONT per WONT for each option. What the door sends comes
// back as it was sent.
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/telnet.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The wire read at a glance, with look-ahead; no state carried between
// reads.
struct Reading {
    std::string data;
    std::string answer;
    std::set<std::pair<uint8_t, uint8_t>> answered;  // verb, option
};

void negotiation(Reading* r, uint8_t verb, uint8_t option)
{
    if (verb != TELNET_DONT && verb != TELNET_WONT)
        return;
    if (!r->answered.insert({verb, option}).second)
        return;
    r->answer += char(TELNET_IAC);
    r->answer += char(verb == TELNET_DONT ? TELNET_WONT : TELNET_DONT);
    r->answer += char(option);
}

// From just after IAC SB: where reading goes on as data or commands. An
// IAC and a command other than SE (or a second IAC) ends it before that
// IAC; however long, it is never data.
size_t past_subnegotiation(const std::string& w, size_t i)
{
    while (i < w.size()) {
        if (uint8_t(w[i]) != TELNET_IAC) {
            i++;
            continue;
        }
        if (i + 1 == w.size())
            return w.size();
        const uint8_t next = uint8_t(w[i + 1]);
        if (next == TELNET_SE)
            return i + 2;
        if (next != TELNET_IAC)
            return i;
        i += 2;
    }
    return i;
}

Reading read_wire(const std::string& w)
{
    Reading r;
    size_t i = 0;
    while (i < w.size()) {
        const uint8_t b = uint8_t(w[i++]);
        if (b != TELNET_IAC) {
            r.data += char(b);
            continue;
        }
        if (i == w.size())
            break;
        const uint8_t cmd = uint8_t(w[i++]);
        if (cmd == TELNET_IAC) {
            r.data += char(TELNET_IAC);
        } else if (cmd >= TELNET_WILL && cmd <= TELNET_DONT) {
            if (i == w.size())
                break;
            negotiation(&r, cmd, uint8_t(w[i++]));
        } else if (cmd == TELNET_SB) {
            i = past_subnegotiation(w, i);
        }  // any other command: two bytes, nothing for the caller
    }
    return r;
}

// The wire through the filter, in reads of `lengths` bytes in turn.
void filter(const std::string& wire, const std::vector<size_t>& lengths, std::string* data, std::string* answer)
{
    TelnetIn in;
    size_t at = 0, turn = 0;
    while (at < wire.size()) {
        const size_t len = std::min(lengths[turn++ % lengths.size()], wire.size() - at);
        std::vector<uint8_t> buf(len);
        const size_t n =
            telnet_in(in, reinterpret_cast<const uint8_t*>(wire.data() + at), len, buf.data(), answer);
        fuzz_check(n <= len, "a read giving more data than its bytes");
        data->append(reinterpret_cast<const char*>(buf.data()), n);
        at += len;
    }
}

void check_answers(const std::string& answer)
{
    fuzz_check(answer.size() % 3 == 0, "an answer that is not three bytes");
    std::set<std::pair<uint8_t, uint8_t>> seen;
    for (size_t i = 0; i < answer.size(); i += 3) {
        const uint8_t verb = uint8_t(answer[i + 1]);
        fuzz_check(uint8_t(answer[i]) == TELNET_IAC && (verb == TELNET_WONT || verb == TELNET_DONT),
                   "an answer other than WONT or DONT");
        fuzz_check(seen.insert({verb, uint8_t(answer[i + 2])}).second, "an option answered twice");
    }
}

void check(const std::string& wire, const std::vector<size_t>& lengths)
{
    const Reading want = read_wire(wire);
    std::string data, answer;
    filter(wire, lengths, &data, &answer);
    fuzz_check(data == want.data, "the caller's data");
    fuzz_check(answer == want.answer, "the answers");
    check_answers(answer);
}

}  // namespace

// The first byte's low three bits say how many of the next bytes are read
// lengths, used in turn (all zero, or none: the wire in one read). The rest
// is the wire, and also the door's data for the way out and back.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* input, size_t size)
{
    if (size == 0)
        return 0;
    const size_t count = std::min<size_t>(input[0] & 7, size - 1);
    std::vector<size_t> lengths(input + 1, input + 1 + count);
    size_t total = 0;
    for (const size_t len : lengths)
        total += len;
    if (total == 0)
        lengths = {size};
    const std::string wire(reinterpret_cast<const char*>(input) + 1 + count, size - 1 - count);
    check(wire, lengths);
    check(wire, {1});

    std::string sent;
    telnet_out(reinterpret_cast<const uint8_t*>(wire.data()), wire.size(), &sent);
    std::string back, answer;
    filter(sent, lengths, &back, &answer);
    fuzz_check(back == wire, "the door's data out and back");
    fuzz_check(answer.empty(), "an answer to the door's own data");
    return 0;
}
