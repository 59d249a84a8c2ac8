// libFuzzer: the telnet filter on any wire, cut into reads anywhere, with
// the door's offer made first or not. The caller's data is what a plain
// reading of the wire as a whole gives, and every read gives at most its
// own bytes. The answers are the same however the wire is cut; each is a
// whole WILL, WONT, DO or DONT; the door agrees only to what it takes (to
// ECHO, SGA and BINARY itself, SGA and BINARY from the caller); and no
// side of an option is answered more than its bound, so no peer can make
// it loop. What the door sends comes back as it was sent.
#include <algorithm>
#include <map>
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
};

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
            i++;  // the option: nothing for the caller
        } else if (cmd == TELNET_SB) {
            i = past_subnegotiation(w, i);
        }  // any other command: two bytes, nothing for the caller
    }
    return r;
}

// The wire through the filter, in reads of `lengths` bytes in turn; the
// offer, when made, is not among the answers.
void filter(const std::string& wire, const std::vector<size_t>& lengths, bool offered, std::string* data,
            std::string* answer)
{
    TelnetIn in;
    if (offered) {
        std::string offer;
        telnet_offer(in, &offer);
    }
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

bool door_takes(uint8_t verb, uint8_t option)
{
    if (verb == TELNET_WILL)
        return option == TELNET_ECHO || option == TELNET_SGA || option == TELNET_BINARY;
    if (verb == TELNET_DO)
        return option == TELNET_SGA || option == TELNET_BINARY;
    return true;  // refusing is always allowed
}

void check_answers(const std::string& answer)
{
    fuzz_check(answer.size() % 3 == 0, "an answer that is not three bytes");
    std::map<std::pair<bool, uint8_t>, int> count;  // (the door's side, option)
    for (size_t i = 0; i < answer.size(); i += 3) {
        const uint8_t verb = uint8_t(answer[i + 1]), option = uint8_t(answer[i + 2]);
        fuzz_check(uint8_t(answer[i]) == TELNET_IAC && verb >= TELNET_WILL && verb <= TELNET_DONT,
                   "an answer other than WILL, WONT, DO or DONT");
        fuzz_check(door_takes(verb, option), "an agreement to an option the door does not take");
        const bool door_side = verb == TELNET_WILL || verb == TELNET_WONT;
        fuzz_check(++count[{door_side, option}] <= TELNET_ANSWERS_MAX, "a side of an option answered past its bound");
    }
}

void check(const std::string& wire, const std::vector<size_t>& lengths)
{
    const Reading want = read_wire(wire);
    for (const bool offered : {false, true}) {
        std::string data, answer, whole_data, whole_answer;
        filter(wire, lengths, offered, &data, &answer);
        fuzz_check(data == want.data, "the caller's data");
        check_answers(answer);
        filter(wire, {wire.size() ? wire.size() : 1}, offered, &whole_data, &whole_answer);
        fuzz_check(answer == whole_answer, "the answers the same however the wire is cut");
    }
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
    filter(sent, lengths, true, &back, &answer);
    fuzz_check(back == wire, "the door's data out and back");
    fuzz_check(answer.empty(), "an answer to the door's own data");
    return 0;
}
