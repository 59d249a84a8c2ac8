// libFuzzer: the link's code-page filters on any bytes. A UTF-8 caller's
// bytes, one at a time, become what a plain reading of the whole after the
// table of well-formed UTF-8 gives; no byte gives more than MAX_OUT, and no
// run of bytes more than its length and what was held before it. The door's
// bytes reach the caller's terminal as it needs them, no byte giving more
// than max_out(), and come back from a UTF-8 caller as themselves.
#include <algorithm>
#include <string>

#include "platform/common/cp437.h"
#include "platform/common/charset.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The bytes a sequence takes from its first; 0 for a byte that cannot
// start one (a continuation, C0, C1, F5-FF).
size_t length_of(uint8_t lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Well-formed UTF-8 allows the second byte of a sequence only this range,
// which keeps out overlong forms, surrogates and anything past U+10FFFF.
bool second_allowed(uint8_t lead, uint8_t second)
{
    switch (lead) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return continuation(second);
    }
}

struct Reading {
    std::string text;
    bool unfinished = false;  // the input ends inside a sequence
};

// The caller's bytes read as a whole: a lead byte and all its continuation
// bytes are one character, or one '?' when malformed; a lead byte that
// loses its sequence to another byte is a '?', and that byte is read anew.
Reading read_utf8(const std::string& in)
{
    Reading r;
    size_t i = 0;
    while (i < in.size()) {
        const uint8_t lead = uint8_t(in[i]);
        if (lead < 0x80) {
            r.text += char(lead);
            i++;
            continue;
        }
        const size_t len = length_of(lead);
        if (len == 0) {
            r.text += '?';
            i++;
            continue;
        }
        size_t got = 1;
        while (got < len && i + got < in.size() && continuation(uint8_t(in[i + got])))
            got++;
        if (got < len) {
            if (i + got == in.size()) {
                r.unfinished = true;
                break;
            }
            r.text += '?';
            i += got;
            continue;
        }
        if (!second_allowed(lead, uint8_t(in[i + 1]))) {
            r.text += '?';
        } else {
            char32_t code = lead & (0xFF >> (len + 1));
            for (size_t k = 1; k < len; k++)
                code = (code << 6) | (uint8_t(in[i + k]) & 0x3F);
            r.text += char(cp437_from_unicode(code));
        }
        i += len;
    }
    return r;
}

void check_from_caller(const std::string& in)
{
    FromCaller f(Charset::utf8);
    std::string got;
    // Over every run of bytes from i to j: out(j) - j <= out(i) - i + held(i),
    // so the least of the right side so far bounds the left.
    long bound = long(f.held());
    for (size_t j = 0; j < in.size(); j++) {
        uint8_t out[FromCaller::MAX_OUT];
        const size_t n = f.put(uint8_t(in[j]), out);
        fuzz_check(n <= FromCaller::MAX_OUT, "more than MAX_OUT for one byte");
        got.append(reinterpret_cast<const char*>(out), n);
        const long slack = long(got.size()) - long(j + 1);
        fuzz_check(slack <= bound, "a run of bytes giving more than its length and what was held");
        bound = std::min(bound, slack + long(f.held()));
    }
    const Reading want = read_utf8(in);
    fuzz_check(got == want.text, "the door's bytes from a UTF-8 caller");
    fuzz_check(f.held() == (want.unfinished ? 1U : 0U), "held() at the end");
}

// What the caller's terminal gets for the door's bytes: each in the
// caller's code page; for xterm a form feed as clear and home, a home
// after each clear and CAN after each RIPscrip query, a form feed amid
// their bytes not counting.
std::string for_terminal(Charset cs, CallerTerm term, const std::string& door_bytes)
{
    std::string out, seen;
    for (const char c : door_bytes) {
        const bool xterm = term == CallerTerm::xterm;
        if (xterm && c == '\f') {
            out += "\x1b[2J\x1b[H";
            continue;
        }
        char u[3] = {c};
        out.append(u, cs == Charset::utf8 ? size_t(cp437_to_utf8(uint8_t(c), u)) : 1);
        seen += c;
        if (xterm && seen.ends_with("\x1b[2J"))
            out += "\x1b[H";
        else if (xterm && seen.ends_with("\x1b[!"))
            out += '\x18';
    }
    return out;
}

void check_to_caller(const std::string& door_bytes)
{
    for (const Charset cs : {Charset::cp437, Charset::utf8}) {
        for (const CallerTerm term : {CallerTerm::ansi_bbs, CallerTerm::xterm}) {
            ToCaller to(cs, term);
            FromCaller from(cs);
            fuzz_check(to.max_out() <= ToCaller::MAX_OUT, "max_out() past MAX_OUT");
            std::string sent, back;
            for (const char c : door_bytes) {
                uint8_t wire[ToCaller::MAX_OUT];
                const size_t n = to.put(uint8_t(c), wire);
                fuzz_check(n <= to.max_out(), "a door byte giving more than max_out()");
                sent.append(reinterpret_cast<const char*>(wire), n);
                for (size_t i = 0; i < n; i++) {
                    uint8_t out[FromCaller::MAX_OUT];
                    back.append(reinterpret_cast<const char*>(out), from.put(wire[i], out));
                }
            }
            fuzz_check(sent == for_terminal(cs, term, door_bytes), "what the caller's terminal gets");
            // xterm's clear and home are the link's own additions.
            if (term == CallerTerm::ansi_bbs)
                fuzz_check(back == door_bytes, "door bytes not coming back from the caller");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    check_from_caller(bytes);
    check_to_caller(bytes);
    return 0;
}
