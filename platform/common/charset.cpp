#include "platform/common/charset.h"

#include <algorithm>

#include "platform/ansi_bytes.h"
#include "platform/common/cp437.h"

namespace {
constexpr uint8_t ESC = ANSI_ESC_CHAR, FORM_FEED = 0x0C, CAN = 0x18, BS = 0x08, DEL = 0x7F;
constexpr uint8_t CLEAR[] = {ESC, '[', '2', 'J'};
constexpr uint8_t HOME[] = {ESC, '[', 'H'};
constexpr uint8_t WHERE[] = {ESC, '[', '6', 'n'};  // the cursor-position question

size_t append(uint8_t* out, size_t at, const uint8_t* bytes, size_t n)
{
    for (size_t i = 0; i < n; i++)
        out[at + i] = bytes[i];
    return at + n;
}

size_t utf8_of(char32_t u, uint8_t* out) { return size_t(utf8_encode(u, reinterpret_cast<char*>(out))); }

// A byte the local screen carries out, or one of a sequence: itself (above
// 0x7F, which no sequence or control uses, its glyph).
size_t plain(Charset cs, uint8_t b, uint8_t* out)
{
    if (cs != Charset::utf8) {
        out[0] = b;
        return 1;
    }
    return size_t(cp437_to_utf8(b, reinterpret_cast<char*>(out)));
}

// The smallest character each length may carry: anything below is an
// overlong form, which a decoder must refuse.
constexpr char32_t min_of_len[5] = {0, 0, 0x80, 0x800, 0x10000};
}  // namespace

// ---- the door's bytes ----------------------------------------------------------------

size_t ToCaller::max_out() const
{
    if (term_ == CallerTerm::detect)
        return MAX_OUT;
    if (term_ == CallerTerm::xterm)
        return sizeof CLEAR + sizeof HOME;  // a form feed
    return cs_ == Charset::utf8 ? 6 : 1;    // a lone ESC painted, and the glyph after it
}

bool ToCaller::xterm() const
{
    return term_ == CallerTerm::xterm ||
           (term_ == CallerTerm::detect && probe_ && probe_->phase.load(std::memory_order_relaxed) == TermProbe::XTERM);
}

// A byte the local screen paints: its glyph, control codes below 0x20 and
// DEL included, for a caller who reads UTF-8.
size_t ToCaller::glyph(uint8_t b, uint8_t* out) const
{
    if (cs_ != Charset::utf8) {
        out[0] = b;
        return 1;
    }
    return utf8_of(cp437_unicode[b], out);
}

size_t ToCaller::idle(uint8_t b, uint8_t* out)
{
    if (b == ESC) {
        state_ = ESCAPE;
        if (cs_ == Charset::utf8)
            return 0;  // held: a sequence, or an ESC painted, by what follows
        out[0] = b;
        return 1;
    }
    if (!ansi_is_control(b))
        return glyph(b, out);
    // A BBS terminal's form feed clears and homes; xterm's is a line feed.
    if (b == FORM_FEED && xterm())
        return append(out, append(out, 0, CLEAR, sizeof CLEAR), HOME, sizeof HOME);
    // The local screen takes DEL back a cell; xterm ignores it, and BS is
    // that step.
    if (b == DEL && xterm()) {
        out[0] = BS;
        return 1;
    }
    return plain(cs_, b, out);
}

size_t ToCaller::final_byte(uint8_t b, uint8_t* out)
{
    const bool bare = state_ == BRACKET, clear = state_ == PARAMS && param_two_ && b == 'J';
    state_ = IDLE;
    size_t n = plain(cs_, b, out);
    // The RIPscrip query is a sequence xterm takes as unfinished: it would
    // swallow the door's next character. CAN closes it without a trace.
    if (bare && b == '!' && xterm()) {
        out[n++] = CAN;
        return n;
    }
    if (!clear)
        return n;
    // A BBS terminal's clear also homes the cursor; xterm's does not. Where
    // that is to be found out, the first clear is made a move to row 2 and
    // then the clear, so that where the cursor is after it tells, whatever
    // the screen held before; the home after the question puts both kinds
    // at the top.
    if (xterm())
        return append(out, n, HOME, sizeof HOME);
    uint8_t unasked = TermProbe::NOT_ASKED;
    if (term_ == CallerTerm::detect && probe_ && probe_->phase.compare_exchange_strong(unasked, TermProbe::ASKED)) {
        out[n - 1] = 'H';  // ESC [ 2 H
        n = append(out, append(out, append(out, n, CLEAR, sizeof CLEAR), WHERE, sizeof WHERE), HOME, sizeof HOME);
    }
    return n;
}

// The local emulator's states, followed byte for byte, so that what it
// paints reaches the caller as glyphs and what it carries out as controls.
size_t ToCaller::put(uint8_t b, uint8_t* out)
{
    switch (state_) {
    case IDLE:
        return idle(b, out);
    case ESCAPE: {
        if (b == '[') {
            state_ = BRACKET;
            size_t n = 0;
            if (cs_ == Charset::utf8)
                out[n++] = ESC;
            out[n++] = b;
            return n;
        }
        if (cs_ != Charset::utf8) {
            state_ = b == ESC ? ESCAPE : IDLE;
            out[0] = b;
            return 1;
        }
        // Not a sequence: the screen paints the ESC, and then paints the
        // byte after it unless a cell write carries it out.
        size_t n = glyph(ESC, out);
        if (b == ESC)
            return n;  // the new one is held in its turn
        state_ = IDLE;
        return n + (scr_is_control(b) ? plain(cs_, b, out + n) : glyph(b, out + n));
    }
    case BRACKET:
        if (ansi_is_digit(b)) {
            state_ = PARAMS;
            params_ = 1;
            param_two_ = b == '2';
            return plain(cs_, b, out);
        }
        return final_byte(b, out);
    case PARAMS:
        if (ansi_is_digit(b) || b == ';') {
            if (params_ >= ANSI_PARAM_MAX)
                state_ = IDLE;  // abandoned by the screen, the byte with it
            params_++;
            param_two_ = false;
            return plain(cs_, b, out);
        }
        return final_byte(b, out);
    }
    return 0;
}

// ---- the caller's bytes ----------------------------------------------------------------

size_t FromCaller::held() const
{
    return (need_ > 0 ? 1 : 0) + answer_len_;
}

// CR LF and CR NUL: one Enter, CR.
size_t FromCaller::enter(uint8_t c, uint8_t* out)
{
    const bool tail = after_cr_ && (c == '\n' || c == 0);
    after_cr_ = c == '\r';
    if (tail)
        return 0;
    out[0] = c;
    return 1;
}

// Keys held while they might have been the answer go to the door after all.
size_t FromCaller::give_back(uint8_t* out)
{
    size_t n = 0;
    for (size_t i = 0; i < answer_len_; i++)
        n += enter(answer_[i], out + n);
    answer_len_ = 0;
    return n;
}

void FromCaller::answered(bool xterm)
{
    listening_ = false;
    skipping_ = false;
    answer_len_ = 0;
    uint8_t open = TermProbe::LISTENING;  // a late answer changes nothing
    if (probe_)
        probe_->phase.compare_exchange_strong(open, xterm ? TermProbe::XTERM : TermProbe::ANSI_BBS);
}

// ESC [ row ; col R, the answer, is taken out; row 1 col 1 is a terminal
// whose clear homed the cursor. Any other CSI ending in R (no number, one,
// three, too long) is a malformed answer, taken out too; any other final
// byte makes a key's sequence (an arrow, a function key), given back.
size_t FromCaller::answer_byte(uint8_t c, uint8_t* out, int64_t now)
{
    if (!listening_)
        return enter(c, out);
    if (skipping_) {
        if (ansi_is_digit(c) || c == ';')
            return 0;
        answered(false);
        return c == 'R' ? 0 : enter(c, out);
    }
    if (answer_len_ == 0) {
        if (c != ESC)
            return enter(c, out);
        answer_[answer_len_++] = c;
        answer_at_ = now;
        return 0;
    }
    if (answer_len_ == 1 && c == '[') {
        answer_[answer_len_++] = c;
        return 0;
    }
    if (answer_len_ >= 2 && (ansi_is_digit(c) || c == ';')) {
        if (answer_len_ == sizeof answer_) {
            answer_len_ = 0;
            skipping_ = true;
        } else {
            answer_[answer_len_++] = c;
        }
        return 0;
    }
    if (answer_len_ >= 2 && c == 'R') {
        int numbers[3] = {0, 0, 0}, count = 1;
        bool empty = true, sound = true;
        for (size_t i = 2; i < answer_len_ && sound; i++) {
            if (answer_[i] == ';') {
                sound = !empty && count < 3;
                count++;
                empty = true;
            } else {
                numbers[count - 1] = numbers[count - 1] * 10 + (answer_[i] - '0');
                empty = false;
            }
        }
        sound = sound && !empty && count == 2;
        answered(sound && !(numbers[0] == 1 && numbers[1] == 1));
        return 0;
    }
    const size_t n = give_back(out);
    return n + answer_byte(c, out + n, now);
}

size_t FromCaller::put(uint8_t b, uint8_t* out, int64_t now)
{
    due(now);
    if (cs_ != Charset::utf8)
        return answer_byte(b, out, now);
    size_t n = 0;
    if (need_ > 0) {
        if ((b & 0xC0) == 0x80) {
            code_ = (code_ << 6) | (b & 0x3F);
            if (--need_ > 0)
                return 0;
            const bool sound = code_ >= min_of_len[len_] && code_ <= 0x10FFFF && (code_ < 0xD800 || code_ > 0xDFFF);
            return answer_byte(sound ? cp437_from_unicode(code_) : '?', out, now);
        }
        // Cut short: the sequence is lost, the byte that cut it is not.
        need_ = 0;
        n += answer_byte('?', out, now);
    }
    if (b < 0x80) {
        n += answer_byte(b, out + n, now);
    } else if (b >= 0xC2 && b <= 0xF4) {
        len_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        need_ = len_ - 1;
        code_ = b & (0x7F >> len_);
        lead_at_ = now;
    } else {
        n += answer_byte('?', out + n, now);  // a stray continuation, or a byte UTF-8 never uses
    }
    return n;
}

int64_t FromCaller::due(int64_t now)
{
    uint8_t asked = TermProbe::ASKED;
    if (probe_ && asked_at_ == NEVER && probe_->phase.load(std::memory_order_relaxed) == TermProbe::ASKED &&
        probe_->phase.compare_exchange_strong(asked, TermProbe::LISTENING)) {
        asked_at_ = now;  // the question is on its way: the bound starts
        listening_ = true;
    }
    int64_t at = NEVER;
    const auto sooner = [&at](int64_t t) { at = at == NEVER || t < at ? t : at; };
    if (need_ > 0)
        sooner(lead_at_ + LEAD_MS);
    if (answer_len_ > 0)
        sooner(std::max(answer_at_ + LEAD_MS, asked_at_ + ANSWER_MS));
    if (listening_ && probe_ && probe_->phase.load(std::memory_order_relaxed) == TermProbe::LISTENING)
        sooner(asked_at_ + ANSWER_MS);
    return at;
}

size_t FromCaller::expire(int64_t now, uint8_t* out)
{
    due(now);
    size_t n = 0;
    if (need_ > 0 && now >= lead_at_ + LEAD_MS) {
        need_ = 0;
        n += answer_byte('?', out, now);
    }
    if (answer_len_ > 0 && now >= std::max(answer_at_ + LEAD_MS, asked_at_ + ANSWER_MS)) {
        if (answer_len_ > 2)
            answered(false);  // an answer cut short: never keys
        else
            n += give_back(out + n);  // ESC, or ESC [: the caller's keys
    }
    uint8_t open = TermProbe::LISTENING;
    if (listening_ && probe_ && now >= asked_at_ + ANSWER_MS)
        probe_->phase.compare_exchange_strong(open, TermProbe::ANSI_BBS);  // still listening for a late one
    return n;
}
