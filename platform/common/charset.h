// What the caller's terminal makes of the door's bytes, adapted on the
// link: the door layer keeps speaking CP437 to a BBS terminal, and a caller
// whose terminal speaks UTF-8, or clears as xterm does, still sees the
// door's screen. Pure filters, byte by byte, so that a sequence split
// across two reads or writes is still one sequence; time, where a rule
// needs it, is the caller's argument in milliseconds.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// `detect` (both): the caller's answer to a cursor-position question after
// the first clear tells the kinds apart; until it comes, CP437.
enum class Charset { cp437, utf8, detect };
enum class CallerTerm { ansi_bbs, xterm, detect };

// The question and its answer, shared by the two directions of one line:
// the door's side asks, the caller's side hears the answer. The answer's
// bound runs from the reader's first look after the question was asked,
// so a sender that is not the reader wakes it while the phase is ASKED.
struct TermProbe {
    enum Phase : uint8_t {
        NOT_ASKED,
        ASKED,      // the question is on its way; the reader has yet to look
        LISTENING,  // the reader looked: the bound runs
        ANSI_BBS,
        XTERM,
    };
    // What else the answer told, beside ANSI_BBS or XTERM, in one store
    // with it: the terminal takes UTF-8, and it took the scroll region.
    static constexpr uint8_t UTF8 = 0x10, SCROLLS = 0x20, KIND = 0x0F;
    std::atomic<uint8_t> phase{NOT_ASKED};

    static uint8_t kind(uint8_t phase) { return phase & KIND; }
};

// The door's bytes on their way to the caller.
class ToCaller {
public:
    // The question in place of the first clear, at its widest: the clear's
    // end, the scroll region, a place, a clear, a UTF-8 character, a move
    // down, the question, a clear and a home.
    static constexpr size_t MAX_OUT = 1 + 7 + 6 + 4 + 3 + 5 + 4 + 4 + 3;
    static constexpr size_t FAREWELL_MAX = 3;

    ToCaller(Charset cs = Charset::cp437, CallerTerm term = CallerTerm::ansi_bbs, TermProbe* probe = nullptr)
        : cs_(cs == Charset::detect ? Charset::cp437 : cs),
          term_(term),
          probe_(probe),
          charset_asked_(cs == Charset::detect),
          awaiting_(probe && (term == CallerTerm::detect || cs == Charset::detect))
    {
    }
    // The most bytes that put() writes for one byte: the room it needs.
    size_t max_out() const;
    // The same while the door has not ended, from what a line's set-up
    // fixes only: another thread may ask it while put() runs.
    size_t widest() const;
    // Whether put() gives every byte back as it is, now and for the rest of
    // the line: a CP437 BBS terminal that no answer can change, or the
    // door's end. Its state then matters to nothing.
    bool passes() const
    {
        return state_ == GONE || (cs_ != Charset::utf8 && term_ == CallerTerm::ansi_bbs && !awaiting_);
    }
    // Writes what the caller gets for `b` to `out`; returns how many bytes.
    size_t put(uint8_t b, uint8_t* out);
    // Whether the caller's terminal clears and wraps as xterm does: so set,
    // or found so by the question.
    bool xterm() const;
    // Whether a screen sent row by row must place each row: the terminal
    // is not known to wrap as a BBS terminal does.
    bool places_rows() const { return term_ != CallerTerm::ansi_bbs; }
    // The door has ended: what the caller's terminal is owed back (the
    // whole screen to scroll in, where the window was set) to `out`
    // (FAREWELL_MAX of room); from then on every byte goes as it is.
    size_t farewell(uint8_t* out);

private:
    enum State : uint8_t { IDLE, ESCAPE, BRACKET, PARAMS, GONE };
    // The window's scroll region: never sent, sent with the question that
    // also finds the charset (the terminal may have taken it), kept (the
    // terminal takes it: so found, or xterm-like).
    enum Region : uint8_t { NO_REGION, REGION_SENT, REGION_KEPT };
    size_t idle(uint8_t b, uint8_t* out);
    size_t glyph(uint8_t b, uint8_t* out) const;
    size_t final_byte(uint8_t b, uint8_t* out);
    size_t ask(uint8_t* out, size_t n);
    size_t cleared(uint8_t* out, size_t n);
    size_t settle(uint8_t* out);
    size_t step(uint8_t b, uint8_t* out);

    Charset cs_;  // as the caller's terminal takes it: CP437 until found otherwise
    CallerTerm term_;
    TermProbe* probe_;
    bool charset_asked_;      // the question also finds the charset (and tries the region)
    bool awaiting_;           // the answer may still change the charset or the region
    Region region_ = NO_REGION;
    State state_ = IDLE;      // the local emulator's, byte for byte
    int params_ = 0;          // parameter bytes of the sequence so far
    bool param_two_ = false;  // and they are "2": ESC [ 2 J clears
};

// The caller's bytes on their way to the door: UTF-8 becomes the CP437 byte
// of its character, '?' where CP437 has none or the sequence is broken;
// CR LF and CR NUL are one CR (one Enter); and the answer to the door's
// cursor-position question is taken out, the caller's keys around it kept
// in order.
class FromCaller {
public:
    static constexpr int64_t NEVER = -1;
    static constexpr int64_t LEAD_MS = 200;     // an unfinished UTF-8 sequence gives its '?' after this
    static constexpr int64_t ANSWER_MS = 1000;  // no answer to the question by then: an ANSI-BBS terminal
    static constexpr size_t ANSWER_MAX = 9;     // "999;9999" or so: a longer answer is malformed
    static constexpr size_t MAX_OUT = 2 + ANSWER_MAX + 2;  // ESC [ and the parameters given back, and two

    explicit FromCaller(Charset cs = Charset::cp437, TermProbe* probe = nullptr)
        : cs_(cs == Charset::detect ? Charset::cp437 : cs), probe_(probe), charset_asked_(cs == Charset::detect)
    {
    }
    // Writes what the door gets for `b`, arrived at `now`, to `out`;
    // returns how many bytes (0 inside a sequence).
    size_t put(uint8_t b, uint8_t* out, int64_t now = 0);
    // How many more bytes than the next k take may come out of those k
    // (and of expire()): the room they need beyond their own.
    size_t undecided() const;
    // When expire() has something to do; NEVER while nothing waits. The
    // first look (or byte) after the door has asked starts the answer's
    // bound, so the link's thread looks on every pass.
    int64_t due(int64_t now);
    // What time has settled by `now`: an unfinished UTF-8 sequence's '?',
    // keys undecided while they might have been the answer, the question
    // unanswered. Writes at most undecided() bytes.
    size_t expire(int64_t now, uint8_t* out);

private:
    size_t answer_byte(uint8_t c, uint8_t* out, int64_t now);
    size_t enter(uint8_t c, uint8_t* out);
    size_t give_back(uint8_t* out);
    uint8_t verdict(int row, int col) const;
    void answered(uint8_t verdict);

    Charset cs_;  // CP437 until the answer says UTF-8, where it was to be found
    TermProbe* probe_;
    bool charset_asked_;  // the answer is to the question that also finds the charset
    // UTF-8
    char32_t code_ = 0;     // the character so far
    int need_ = 0;          // continuation bytes still to come
    int len_ = 0;           // the whole sequence's length
    int64_t lead_at_ = 0;   // when its lead byte came
    // CR LF
    bool after_cr_ = false;  // a CR was the last byte: LF or NUL after it is dropped
    // the answer, ESC [ row ; col R
    int64_t asked_at_ = NEVER;  // when the question was first seen asked
    bool listening_ = false;    // asked, and no answer yet
    uint8_t answer_[2 + ANSWER_MAX] = {};
    size_t answer_len_ = 0;     // undecided while it may be the answer
    int64_t answer_at_ = 0;     // when its ESC came
    bool skipping_ = false;     // a malformed answer's rest, up to its R
};
