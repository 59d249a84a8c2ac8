// libFuzzer: the answer to the cursor question under --term auto, on any
// bytes arriving at any times. The input is the caller's bytes; 0xFF k
// lets k * 8 ms pass (the bounds are 200 ms for a held ESC and a second for
// the answer), every other byte comes 1 ms after the one before. The
// reader looks once at 0, when the question is on its way, and settles
// what time has settled before each byte, as the link's thread does.
//
// What the door gets is what a reading of the whole stream with
// look-ahead leaves: the first ESC [ params R (up to nine parameter bytes)
// taken out, a longer run of parameters taken out up to its end and its R,
// an ESC [ params cut short by the bound taken out, anything else that
// starts with ESC given back as keys, CR LF and CR NUL as one CR; every
// byte after the first answer is a key. Unless that first answer came
// before the second with two numbers, the caller is an ANSI-BBS terminal
// and nothing more; otherwise, after the question of the kind alone, it is
// an ANSI-BBS terminal at row 1 column 1 and xterm-like anywhere else;
// after the question that also finds the charset, xterm-like at column 5
// or more (the clear left the cursor where it was put), UTF-8 where the
// question's character moved it one or two cells from there (or from
// column 1), and it took the scroll region at row 23.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ansi_bytes.h"
#include "platform/common/charset.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr uint8_t ESC = ANSI_ESC_CHAR, PAUSE = 0xFF;
constexpr size_t NUMBERS_MAX = 9;  // parameter bytes an answer may have

struct Byte {
    uint8_t b;
    int64_t at;
};

std::vector<Byte> arrivals(const unsigned char* data, size_t size)
{
    std::vector<Byte> bytes;
    int64_t now = 0;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == PAUSE) {
            if (++i < size)
                now += int64_t(data[i]) * 8;
            continue;
        }
        bytes.push_back({data[i], ++now});
    }
    return bytes;
}

bool param(uint8_t c) { return ansi_is_digit(c) || c == ';'; }

// What a sound answer, two numbers with neither empty, says of the
// caller's terminal; any other, an ANSI-BBS terminal.
uint8_t verdict(const std::string& params, bool with_charset)
{
    const size_t semi = params.find(';');
    if (semi == std::string::npos || semi == 0 || semi + 1 == params.size() ||
        params.find(';', semi + 1) != std::string::npos)
        return TermProbe::ANSI_BBS;
    const long row = std::stol(params.substr(0, semi)), col = std::stol(params.substr(semi + 1));  // nine digits at most
    if (!with_charset)
        return row == 1 && col == 1 ? TermProbe::ANSI_BBS : TermProbe::XTERM;
    const bool placed = col >= 5;
    const long moved = col - (placed ? 5 : 1);
    return uint8_t((placed ? TermProbe::XTERM : TermProbe::ANSI_BBS) | (moved == 1 || moved == 2 ? TermProbe::UTF8 : 0) |
                   (row == 23 ? TermProbe::SCROLLS : 0));
}

struct Reading {
    std::string keys;
    uint8_t phase = TermProbe::ANSI_BBS;
};

std::string enters(const std::string& data)
{
    std::string out;
    for (size_t i = 0; i < data.size(); i++)
        if (i == 0 || data[i - 1] != '\r' || (data[i] != '\n' && data[i] != '\0'))
            out += data[i];
    return out;
}

Reading read_whole(const std::vector<Byte>& in, bool with_charset)
{
    Reading r;
    bool listening = true;
    const auto answered = [&](uint8_t phase, int64_t at) {
        r.phase = at < FromCaller::ANSWER_MS ? phase : uint8_t(TermProbe::ANSI_BBS);
        listening = false;
    };
    size_t i = 0;
    while (i < in.size()) {
        if (!listening || in[i].b != ESC) {
            r.keys += char(in[i++].b);
            continue;
        }
        // Held from the ESC until the later of its own bound and the answer's.
        const int64_t until = std::max(in[i].at + FromCaller::LEAD_MS, FromCaller::ANSWER_MS);
        const auto in_time = [&](size_t k) { return k < in.size() && in[k].at < until; };
        size_t j = i + 1;
        if (!in_time(j) || in[j].b != '[') {
            r.keys += char(ESC);
            i = j;
            continue;
        }
        std::string params;
        for (j++; in_time(j) && param(in[j].b) && params.size() < NUMBERS_MAX; j++)
            params += char(in[j].b);
        if (in_time(j) && param(in[j].b)) {  // too long: no answer, and none of it keys
            while (j < in.size() && param(in[j].b))
                j++;
            answered(TermProbe::ANSI_BBS, j < in.size() ? in[j].at : until);
            i = j < in.size() && in[j].b == 'R' ? j + 1 : j;
            continue;
        }
        if (in_time(j) && in[j].b == 'R') {
            answered(verdict(params, with_charset), in[j].at);
            i = j + 1;
            continue;
        }
        if (!in_time(j) && !params.empty()) {  // cut short by the bound
            answered(TermProbe::ANSI_BBS, until);
            i = j;
            continue;
        }
        r.keys += "\x1b[" + params;  // a key's sequence, or ESC [ alone
        i = j;
    }
    r.keys = enters(r.keys);
    return r;
}

Reading through_filter(Charset cs, const std::vector<Byte>& in)
{
    TermProbe probe;
    probe.phase = TermProbe::ASKED;
    FromCaller f(cs, &probe);
    Reading r;
    uint8_t out[FromCaller::MAX_OUT];
    f.due(0);
    fuzz_check(probe.phase == TermProbe::LISTENING, "the first look starts the bound");
    int64_t now = 0;
    const auto settle = [&](int64_t at) {
        const int64_t due = f.due(at);
        if (due == FromCaller::NEVER || due > at)
            return;
        const size_t held = f.undecided(), n = f.expire(at, out);
        fuzz_check(n <= held, "expire() giving more than was held");
        r.keys.append(reinterpret_cast<const char*>(out), n);
    };
    for (const Byte& b : in) {
        now = b.at;
        settle(now);
        const size_t held = f.undecided(), n = f.put(b.b, out, now);
        fuzz_check(n <= 1 + held, "a byte giving more than itself and what was held");
        r.keys.append(reinterpret_cast<const char*>(out), n);
    }
    settle(now + 60000);
    fuzz_check(f.undecided() == 0 && f.due(now + 60000) == FromCaller::NEVER, "something still held long after");
    const uint8_t kind = TermProbe::kind(probe.phase);
    fuzz_check(kind == TermProbe::ANSI_BBS || kind == TermProbe::XTERM, "no verdict long after");
    r.phase = probe.phase;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::vector<Byte> in = arrivals(data, size);
    const bool ascii = std::none_of(in.begin(), in.end(), [](const Byte& b) { return b.b >= 0x80; });
    // The question of the kind alone, where the sysop gave the charset.
    const Reading want = read_whole(in, false);
    const Reading got = through_filter(Charset::cp437, in);
    fuzz_check(got.keys == want.keys, "the caller's keys around the answer");
    fuzz_check(got.phase == want.phase, "the terminal's kind from the answer");
    // A UTF-8 line reads ASCII as a CP437 one does.
    if (ascii) {
        const Reading u = through_filter(Charset::utf8, in);
        fuzz_check(u.keys == got.keys && u.phase == got.phase, "a UTF-8 line's answer");
    }
    // The question that also finds the charset: read as CP437 until the
    // answer, and from it in UTF-8 where it says so.
    const Reading found = read_whole(in, true);
    const Reading detect = through_filter(Charset::detect, in);
    fuzz_check(detect.phase == found.phase, "the terminal's kind, charset and region from the answer");
    if (ascii || !(found.phase & TermProbe::UTF8))
        fuzz_check(detect.keys == found.keys, "the caller's keys around the answer to the charset's question");
    return 0;
}
