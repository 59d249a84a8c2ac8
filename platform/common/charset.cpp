#include "platform/common/charset.h"

#include "platform/common/cp437.h"

namespace {
constexpr uint8_t ESC = 0x1B, FORM_FEED = 0x0C, CAN = 0x18;
constexpr uint8_t CLEAR[] = {ESC, '[', '2', 'J'};
constexpr uint8_t HOME[] = {ESC, '[', 'H'};
constexpr size_t QUERY_LEN = 3;  // ESC [ !, the RIPscrip query: CLEAR's first two bytes and '!'

size_t append(uint8_t* out, size_t at, const uint8_t* bytes, size_t n)
{
    for (size_t i = 0; i < n; i++)
        out[at + i] = bytes[i];
    return at + n;
}

// The smallest character each length may carry: anything below is an
// overlong form, which a decoder must refuse.
constexpr char32_t min_of_len[5] = {0, 0, 0x80, 0x800, 0x10000};
}  // namespace

size_t ToCaller::max_out() const
{
    if (term_ == CallerTerm::xterm)
        return MAX_OUT;
    return cs_ == Charset::utf8 ? 3 : 1;
}

size_t ToCaller::put(uint8_t b, uint8_t* out)
{
    size_t n;
    if (cs_ == Charset::utf8) {
        char u[3];
        n = size_t(cp437_to_utf8(b, u));
        for (size_t i = 0; i < n; i++)
            out[i] = uint8_t(u[i]);
    } else {
        out[0] = b;
        n = 1;
    }
    if (term_ != CallerTerm::xterm)
        return n;
    // A BBS terminal's clear also homes the cursor; xterm's does not, and
    // its form feed is only a line feed.
    if (b == FORM_FEED)
        return append(out, append(out, 0, CLEAR, sizeof CLEAR), HOME, sizeof HOME);
    // The RIPscrip query is a sequence xterm takes as unfinished: it would
    // swallow the door's next character. CAN closes it without a trace.
    if (clear_seen_ == QUERY_LEN - 1 && b == '!') {
        clear_seen_ = 0;
        out[n++] = CAN;
        return n;
    }
    if (b == CLEAR[clear_seen_])
        clear_seen_++;
    else
        clear_seen_ = b == ESC ? 1 : 0;
    if (clear_seen_ == sizeof CLEAR) {
        clear_seen_ = 0;
        n = append(out, n, HOME, sizeof HOME);
    }
    return n;
}

size_t FromCaller::put(uint8_t b, uint8_t* out)
{
    if (cs_ != Charset::utf8) {
        out[0] = b;
        return 1;
    }
    size_t n = 0;
    if (need_ > 0) {
        if ((b & 0xC0) == 0x80) {
            code_ = (code_ << 6) | (b & 0x3F);
            if (--need_ > 0)
                return 0;
            const bool sound = code_ >= min_of_len[len_] && code_ <= 0x10FFFF && (code_ < 0xD800 || code_ > 0xDFFF);
            out[0] = sound ? cp437_from_unicode(code_) : '?';
            return 1;
        }
        // Cut short: the sequence is lost, the byte that cut it is not.
        need_ = 0;
        out[n++] = '?';
    }
    if (b < 0x80) {
        out[n++] = b;
    } else if (b >= 0xC2 && b <= 0xF4) {
        len_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        need_ = len_ - 1;
        code_ = b & (0x7F >> len_);
    } else {
        out[n++] = '?';  // a stray continuation, or a byte UTF-8 never uses
    }
    return n;
}
