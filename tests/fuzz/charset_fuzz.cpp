// libFuzzer: the link's code-page filters on any bytes. A UTF-8 caller's
// bytes, one at a time, become what a plain reading of the whole after the
// table of well-formed UTF-8 gives, CR LF and CR NUL as one CR, and an
// unfinished sequence's '?' once its time is up; no byte gives more than
// MAX_OUT, and no run of bytes more than its length and what was held
// before it, the answer to the cursor question awaited or not. The door's
// bytes reach the caller's terminal as it needs them (the local screen's
// glyphs as characters for UTF-8, the question after the first clear when
// asked to find out), no byte giving more than max_out(), and come back
// from a CP437 caller as themselves.
#include <algorithm>
#include <string>

#include "platform/ansi_bytes.h"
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

// An LF or NUL right after a CR goes.
std::string enters(const std::string& data)
{
    std::string out;
    for (size_t i = 0; i < data.size(); i++)
        if (i == 0 || data[i - 1] != '\r' || (data[i] != '\n' && data[i] != '\0'))
            out += data[i];
    return out;
}

// The caller's bytes through `f`, 10 ms apart, then long after; checks the
// room each byte and each run needs.
std::string from_caller(FromCaller& f, const std::string& in)
{
    std::string got;
    f.due(0);  // the link's thread looks before the first byte
    // Over every run of bytes from i to j: out(j) - j <= out(i) - i + held(i),
    // so the least of the right side so far bounds the left.
    long bound = long(f.undecided());
    int64_t now = 0;
    for (size_t j = 0; j < in.size(); j++) {
        uint8_t out[FromCaller::MAX_OUT];
        const size_t n = f.put(uint8_t(in[j]), out, now += 10);
        fuzz_check(n <= FromCaller::MAX_OUT, "more than MAX_OUT for one byte");
        got.append(reinterpret_cast<const char*>(out), n);
        const long slack = long(got.size()) - long(j + 1);
        fuzz_check(slack <= bound, "a run of bytes giving more than its length and what was held");
        bound = std::min(bound, slack + long(f.undecided()));
    }
    const size_t held = f.undecided();
    uint8_t out[FromCaller::MAX_OUT];
    const size_t n = f.expire(now + 60000, out);
    fuzz_check(n <= held, "expire() giving more than was held");
    got.append(reinterpret_cast<const char*>(out), n);
    fuzz_check(f.undecided() == 0 && f.due(now + 60000) == FromCaller::NEVER, "something still held long after");
    return got;
}

void check_from_caller(const std::string& in)
{
    FromCaller f(Charset::utf8);
    const std::string got = from_caller(f, in);
    const Reading want = read_utf8(in);
    fuzz_check(got == enters(want.text + (want.unfinished ? "?" : "")), "the door's bytes from a UTF-8 caller");
    // With the question asked, the caller's bytes are the same but for
    // what starts with an ESC.
    TermProbe probe;
    probe.phase = TermProbe::ASKED;
    FromCaller asked(Charset::utf8, &probe);
    const std::string keys = from_caller(asked, in);
    if (in.find('\x1b') == std::string::npos)
        fuzz_check(keys == got, "keys changed by a question they do not answer");
    fuzz_check(TermProbe::kind(probe.phase) == TermProbe::ANSI_BBS || TermProbe::kind(probe.phase) == TermProbe::XTERM,
               "a question still open long after");
}

// What the caller's terminal gets for the door's bytes, read with
// look-ahead as the local screen takes them: in CP437 each byte as it is;
// in UTF-8 what the screen paints as its glyph's character, what it
// carries out (and a sequence's bytes) as themselves, an ESC that starts
// no sequence painted, with the byte after it painted unless a cell write
// carries it out, and an ESC at the very end held. For xterm a form feed
// outside a sequence is a clear, a home and the window's scroll region, a
// DEL there a BS, each ESC [ 2 J is followed by a home and the region, each
// ESC [ ! by CAN, and once the region is set each sequence ending in r by
// the region again. When asked to find the charset, the first ESC [ 2 J is
// followed by the region (unless the sysop said BBS terminal), a place, a
// clear, the question's character, a move down, the question, a clear and
// a home; when asked to find the kind alone, it becomes ESC [ 2 H, a clear,
// the question and a home (and, no answer coming, nothing else changes).
std::string for_terminal(Charset cs, CallerTerm term, const std::string& door_bytes)
{
    const bool utf8 = cs == Charset::utf8, xterm = term == CallerTerm::xterm;
    const bool asks = term == CallerTerm::detect || cs == Charset::detect;  // no answer comes
    const std::string region = "\x1b[1;23r";
    bool asked = false, kept = false;
    std::string out;
    const auto plain = [&](uint8_t c) {
        char u[3] = {char(c)};
        out.append(u, utf8 ? size_t(cp437_to_utf8(c, u)) : 1);
    };
    const auto glyph = [&](uint8_t c) {
        char u[3] = {char(c)};
        out.append(u, utf8 ? size_t(utf8_encode(cp437_unicode[c], u)) : 1);
    };
    const auto param = [](uint8_t c) { return ansi_is_digit(c) || c == ';'; };
    size_t i = 0;
    while (i < door_bytes.size()) {
        const uint8_t c = uint8_t(door_bytes[i]);
        const bool more = i + 1 < door_bytes.size();
        const uint8_t next = more ? uint8_t(door_bytes[i + 1]) : 0;
        if (c != ANSI_ESC_CHAR) {
            if (xterm && c == '\f') {
                out += "\x1b[2J\x1b[H" + region;
                kept = true;
            } else if (xterm && c == 0x7F) {
                out += '\b';
            } else if (ansi_is_control(c)) {
                plain(c);
            } else {
                glyph(c);
            }
            i++;
            continue;
        }
        if (!more) {
            if (!utf8)
                out += char(c);
            break;
        }
        if (next != '[') {
            if (!utf8) {  // as they are: the byte after it is painted, never a form feed's clear
                out += char(c);
                if (next != ANSI_ESC_CHAR)
                    out += char(next);
                i += next == ANSI_ESC_CHAR ? 1 : 2;
                continue;
            }
            glyph(c);
            if (next == ANSI_ESC_CHAR) {
                i++;  // the second ESC in its turn
                continue;
            }
            scr_is_control(next) ? plain(next) : glyph(next);
            i += 2;
            continue;
        }
        out += "\x1b[";
        i += 2;
        size_t run = 0;
        if (i < door_bytes.size() && ansi_is_digit(uint8_t(door_bytes[i])))
            while (i + run < door_bytes.size() && param(uint8_t(door_bytes[i + run])))
                run++;
        for (size_t k = 0; k < run; k++)
            plain(uint8_t(door_bytes[i + k]));
        const std::string params = door_bytes.substr(i, run);
        i += run;
        if (run > size_t(ANSI_PARAM_MAX) || i == door_bytes.size())
            continue;  // abandoned (the screen reads on from the run's end), or cut short
        const uint8_t final_byte = uint8_t(door_bytes[i++]);
        plain(final_byte);
        if (xterm && run == 0 && final_byte == '!')
            out += '\x18';
        if (kept && final_byte == 'r')
            out += region;
        if (params == "2" && final_byte == 'J') {
            if (asks && !asked && cs == Charset::detect) {
                out += (term == CallerTerm::ansi_bbs ? "" : region) +
                       "\x1b[2;5H\x1b[2J\xe1\xba\xbf\x1b[23B\x1b[6n\x1b[2J\x1b[H";
                kept = xterm;
            } else if (asks && !asked) {
                out.back() = 'H';
                out += "\x1b[2J\x1b[6n\x1b[H";
            } else if (xterm) {
                out += "\x1b[H" + region;
                kept = true;
            }
            asked = asked || asks;
        }
    }
    return out;
}

void check_to_caller(const std::string& door_bytes)
{
    for (const Charset cs : {Charset::cp437, Charset::utf8, Charset::detect}) {
        for (const CallerTerm term : {CallerTerm::ansi_bbs, CallerTerm::xterm, CallerTerm::detect}) {
            TermProbe probe;
            ToCaller to(cs, term, &probe);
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
            // xterm's clear and home, and the question, are the link's own additions.
            if (term == CallerTerm::ansi_bbs && cs == Charset::cp437)
                fuzz_check(back == enters(door_bytes), "door bytes not coming back from the caller");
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
