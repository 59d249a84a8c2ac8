#include "platform/common/charset.h"

#include <algorithm>

#include "platform/ansi_bytes.h"
#include "platform/common/cp437.h"

namespace {
constexpr uint8_t ESC = ANSI_ESC_CHAR, FORM_FEED = 0x0C, CAN = 0x18, BS = 0x08, DEL = 0x7F;
constexpr uint8_t CLEAR[] = {ESC, '[', '2', 'J'};
constexpr uint8_t HOME[] = {ESC, '[', 'H'};
constexpr uint8_t WHERE[] = {ESC, '[', '6', 'n'};  // the cursor-position question
// The question's steps where it also finds the charset (FromCaller reads
// the answer by them): the scroll region, which homes a terminal that
// takes it; a place off the top left; a clear, which homes a BBS
// terminal's cursor and leaves xterm's there; a character of three UTF-8
// bytes, none of them a C1 control to an 8-bit terminal, one narrow cell
// in UTF-8 and three glyphs in CP437; and a move down past the window's
// bottom, where a terminal that took the region stops. Where it finds the
// kind alone, the clear is made a move to row 2 and then the clear, which
// a BBS terminal answers at the top left (as BBS callers' terminals are
// known to) and xterm on row 2.
constexpr uint8_t REGION[] = {ESC, '[', '1', ';', '2', '3', 'r'};
constexpr uint8_t WHOLE[] = {ESC, '[', 'r'};  // the whole screen to scroll in
// The region set where the door's cursor is: it homes the terminal's, so
// the cursor is saved around it.
constexpr uint8_t SAVE[] = {ESC, '7'}, RESTORE[] = {ESC, '8'};
constexpr uint8_t PLACE[] = {ESC, '[', '2', ';', '5', 'H'};
constexpr uint8_t PROBE_CHAR[] = {0xE1, 0xBA, 0xBF};  // U+1EBF, e with circumflex and acute
constexpr uint8_t DOWN[] = {ESC, '[', '2', '3', 'B'};
static_assert(ANSI_WINDOW_BOTTOM == 23, "REGION and DOWN name the window's last row");
static_assert(ToCaller::MAX_OUT == 1 + sizeof REGION + sizeof PLACE + sizeof CLEAR + sizeof PROBE_CHAR + sizeof DOWN +
                                       sizeof WHERE + sizeof CLEAR + sizeof HOME);
static_assert(ToCaller::FAREWELL_MAX == sizeof WHOLE);
// The region after the kind's answer, and a form feed's clear behind it.
static_assert(ToCaller::MAX_OUT >= sizeof SAVE + sizeof REGION + sizeof RESTORE + sizeof CLEAR + sizeof HOME + sizeof REGION);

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

size_t ToCaller::max_out() const { return state_ == GONE ? 1 : widest(); }

size_t ToCaller::widest() const
{
    if (term_ == CallerTerm::detect || charset_asked_)
        return MAX_OUT;
    if (term_ == CallerTerm::xterm)
        return sizeof CLEAR + sizeof HOME + sizeof REGION;  // a form feed
    return cs_ == Charset::utf8 ? 6 : 1;                    // a lone ESC painted, and the glyph after it
}

bool ToCaller::xterm() const
{
    return term_ == CallerTerm::xterm ||
           (term_ == CallerTerm::detect && probe_ &&
            TermProbe::kind(probe_->phase.load(std::memory_order_relaxed)) == TermProbe::XTERM);
}

// What the answer found, taken between sequences, so that no sequence
// changes its charset half way. An xterm-like terminal found by the kind's
// question alone takes the window's region at once, its cursor kept (the
// screen may already run past the window before the next clear); what
// that writes to `out` is returned.
size_t ToCaller::settle(uint8_t* out)
{
    const uint8_t phase = probe_->phase.load(std::memory_order_acquire);
    if (phase < TermProbe::ANSI_BBS)
        return 0;
    awaiting_ = false;
    if (charset_asked_ && (phase & TermProbe::UTF8))
        cs_ = Charset::utf8;
    if (region_ == REGION_SENT && (phase & TermProbe::SCROLLS))
        region_ = REGION_KEPT;
    if (charset_asked_ || TermProbe::kind(phase) != TermProbe::XTERM)
        return 0;
    region_ = REGION_KEPT;
    return append(out, append(out, append(out, 0, SAVE, sizeof SAVE), REGION, sizeof REGION), RESTORE, sizeof RESTORE);
}

size_t ToCaller::farewell(uint8_t* out)
{
    const bool owed = region_ != NO_REGION;
    state_ = GONE;
    return owed ? append(out, 0, WHOLE, sizeof WHOLE) : 0;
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

// After a clear: xterm's cursor homed as a BBS terminal's is, and the
// window's scroll region set again, should the terminal have let it go.
size_t ToCaller::cleared(uint8_t* out, size_t n)
{
    if (xterm())
        n = append(out, n, HOME, sizeof HOME);
    if (term_ == CallerTerm::xterm)
        region_ = REGION_KEPT;
    if (region_ == REGION_KEPT)
        n = append(out, n, REGION, sizeof REGION);
    return n;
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
        return cleared(out, append(out, 0, CLEAR, sizeof CLEAR));
    // The local screen takes DEL back a cell; xterm ignores it, and BS is
    // that step.
    if (b == DEL && xterm()) {
        out[0] = BS;
        return 1;
    }
    return plain(cs_, b, out);
}

// The question, after the door's first clear (`n` bytes of it in `out`):
// where the cursor is after the steps above tells the kind of terminal,
// and where the charset is to be found, its charset and whether it took
// the scroll region; a clear and a home (a home alone, after the kind's
// question) then leave every kind with a clean screen and its cursor at
// the top.
size_t ToCaller::ask(uint8_t* out, size_t n)
{
    if (!charset_asked_) {
        out[n - 1] = 'H';  // ESC [ 2 H
        return append(out, append(out, append(out, n, CLEAR, sizeof CLEAR), WHERE, sizeof WHERE), HOME, sizeof HOME);
    }
    if (term_ != CallerTerm::ansi_bbs) {
        n = append(out, n, REGION, sizeof REGION);
        region_ = term_ == CallerTerm::xterm ? REGION_KEPT : REGION_SENT;
    }
    n = append(out, append(out, n, PLACE, sizeof PLACE), CLEAR, sizeof CLEAR);
    if (charset_asked_)
        n = append(out, n, PROBE_CHAR, sizeof PROBE_CHAR);
    n = append(out, append(out, n, DOWN, sizeof DOWN), WHERE, sizeof WHERE);
    return append(out, append(out, n, CLEAR, sizeof CLEAR), HOME, sizeof HOME);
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
    // Margins of the door's own (the local screen ignores them) would undo
    // the window's.
    if (b == 'r' && region_ == REGION_KEPT)
        return append(out, n, REGION, sizeof REGION);
    if (!clear)
        return n;
    uint8_t unasked = TermProbe::NOT_ASKED;
    if (awaiting_ && probe_->phase.compare_exchange_strong(unasked, TermProbe::ASKED))
        return ask(out, n);
    return cleared(out, n);
}

// The local emulator's states, followed byte for byte, so that what it
// paints reaches the caller as glyphs and what it carries out as controls.
size_t ToCaller::put(uint8_t b, uint8_t* out)
{
    const size_t n = awaiting_ && state_ == IDLE ? settle(out) : 0;
    return n + step(b, out + n);
}

size_t ToCaller::step(uint8_t b, uint8_t* out)
{
    switch (state_) {
    case GONE:
        out[0] = b;
        return 1;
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

size_t FromCaller::undecided() const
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

void FromCaller::answered(uint8_t verdict)
{
    listening_ = false;
    skipping_ = false;
    answer_len_ = 0;
    uint8_t open = TermProbe::LISTENING;  // a late answer changes nothing
    if (probe_ && probe_->phase.compare_exchange_strong(open, verdict) && (verdict & TermProbe::UTF8))
        cs_ = Charset::utf8;
}

// Where the question's steps left the cursor. After the kind's question
// alone, the top left is a terminal whose clear homed it (a BBS terminal),
// anywhere else xterm's. After the question that also finds the charset,
// a column left of the place it was put is a terminal whose clear homed
// it; the question's character then moved it one cell on a UTF-8 terminal
// (two where the font makes it wide) and three on one that paints each
// byte; and the window's last row is where a terminal that took the
// scroll region stopped the move down.
uint8_t FromCaller::verdict(int row, int col) const
{
    if (!charset_asked_)
        return row == 1 && col == 1 ? TermProbe::ANSI_BBS : TermProbe::XTERM;
    constexpr int PLACE_COL = 5;
    const bool homed = col < PLACE_COL;
    const int moved = col - (homed ? 1 : PLACE_COL);
    uint8_t v = homed ? TermProbe::ANSI_BBS : TermProbe::XTERM;
    if (charset_asked_ && (moved == 1 || moved == 2))
        v |= TermProbe::UTF8;
    if (row == ANSI_WINDOW_BOTTOM)
        v |= TermProbe::SCROLLS;
    return v;
}

// ESC [ row ; col R, the answer, is taken out and read by verdict(). Any
// other CSI ending in R (no number, one, three, too long) is a malformed
// answer, taken out too, and an ANSI-BBS terminal's; any other final byte
// makes a key's sequence (an arrow, a function key), given back.
size_t FromCaller::answer_byte(uint8_t c, uint8_t* out, int64_t now)
{
    if (!listening_)
        return enter(c, out);
    if (skipping_) {
        if (ansi_is_digit(c) || c == ';')
            return 0;
        answered(TermProbe::ANSI_BBS);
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
        answered(sound ? verdict(numbers[0], numbers[1]) : uint8_t(TermProbe::ANSI_BBS));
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
            answered(TermProbe::ANSI_BBS);  // an answer cut short: never keys
        else
            n += give_back(out + n);  // ESC, or ESC [: the caller's keys
    }
    uint8_t open = TermProbe::LISTENING;
    if (listening_ && probe_ && now >= asked_at_ + ANSWER_MS)
        probe_->phase.compare_exchange_strong(open, TermProbe::ANSI_BBS);  // still listening for a late one
    return n;
}
