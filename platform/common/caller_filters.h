// Everything a caller's line does to the bytes between the door and the
// caller, in one chain that every host's COM-port binding applies at the
// same points: the door's bytes as they go into the transmit queue, the
// line's bytes as they come from a read, and what time settles.
//
//   to the caller:   the charset and terminal filter (ToCaller), then the
//                    telnet encoding (each 0xFF twice)
//   from the caller: the telnet filter (commands out, answers owed), then
//                    the charset filter (FromCaller)
//
// Without telnet the line carries the bytes as the charset filter leaves
// them. The chain holds the probe the two charset filters share, so it is
// set up in place (reset) and never copied.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/common/charset.h"
#include "platform/common/telnet.h"

// What one read of the line came to.
struct FromLine {
    size_t out = 0;    // bytes for the door
    size_t data = 0;   // the caller's own bytes among those read: 0 when all were telnet commands
    uint8_t last = 0;  // the last of those, as the caller sent it: an XOFF there holds the transmitter
};

class CallerFilters {
public:
    // The most wire bytes one of the door's bytes becomes: every one of
    // the charset filter's bytes a doubled 0xFF at worst.
    static constexpr size_t MAX_OUT = 2 * ToCaller::MAX_OUT;

    CallerFilters() = default;
    CallerFilters(const CallerFilters&) = delete;
    CallerFilters& operator=(const CallerFilters&) = delete;

    // A new line's filters: the caller's terminal and whether the line
    // speaks telnet. A telnet line's offer is the first the sender sends.
    void reset(Charset cs, CallerTerm term, bool telnet);

    // ---- to the caller; one writer at a time

    // The widest that to_caller() makes of one byte: the room it needs.
    // The port's thread asks it while the door's flow writes: the end is
    // told it apart, not read from the filter's state.
    size_t max_out() const
    {
        const size_t one = ended_.load(std::memory_order_relaxed) ? 1 : to_.widest();
        return telnet_ ? 2 * one : one;
    }
    // Writes the wire bytes for the door's `b` to `out` (MAX_OUT of room);
    // returns how many.
    size_t to_caller(uint8_t b, uint8_t* out);
    // Whether to_caller() makes every byte itself, one for one, for the
    // rest of the line (see ToCaller::passes): no 0xFF to double either.
    bool passes() const { return !telnet_ && to_.passes(); }
    // Whether a screen sent row by row must place each row.
    bool places_rows() const { return to_.places_rows(); }
    // The door has ended: the bytes the caller's terminal is owed back, to
    // `out` (ToCaller::FAREWELL_MAX of room), none of them a 0xFF; from
    // then on to_caller() passes each byte as it is, so that they may go
    // the door's way into the queue.
    size_t farewell(uint8_t* out)
    {
        ended_.store(true, std::memory_order_relaxed);
        return to_.farewell(out);
    }

    // ---- from the caller; the line's reader only

    // Filters `n` bytes read from the line, arrived at `now`: the door's
    // bytes go to `out`, which needs room for n + undecided(); `wire` is
    // overwritten on the way. Answers the far side is owed wait in the
    // chain for the sender (replies()). A run of XON and XOFF comes out as
    // its last byte: the driver ends as that one alone would leave it.
    FromLine from_caller(uint8_t* wire, size_t n, int64_t now, uint8_t* out);
    // How many more bytes than the next k read may come out of them (and
    // of expire()): the room they need beyond their own.
    size_t undecided() const { return from_.undecided(); }
    // When expire() has something to do; FromCaller::NEVER while nothing waits.
    int64_t due(int64_t now) { return from_.due(now); }
    // What time has settled by `now`, at most undecided() bytes, to `out`.
    size_t expire(int64_t now, uint8_t* out) { return from_.expire(now, out); }
    // The question to the caller's terminal has gone out and the reader has
    // not looked since: a sender in another flow wakes it, so that the
    // answer's bound starts now, not at the next byte the caller sends.
    bool question_unheard() const { return probe_.phase.load(std::memory_order_relaxed) == TermProbe::ASKED; }

    // ---- the telnet answers; the line's sender only, but for replying()

    // True while answers wait to be sent: the sender has something to do
    // even with nothing of the door's queued.
    bool replying() const
    {
        return replies_at_.load(std::memory_order_relaxed) != replies_end_.load(std::memory_order_acquire);
    }
    // The waiting answers, handed to `write` (bytes, count: how many it
    // took, <= 0 for none) for as long as it takes them, where they may go
    // now: never between the two halves of a doubled 0xFF that the line has
    // only partly taken. False when `write` left some.
    template <class Write>
    bool reply(Write&& write)
    {
        uint8_t buf[64];
        while (const size_t k = replies(buf, sizeof buf)) {
            const auto w = write(buf, k);
            if (w <= 0)
                return false;
            replied(size_t(w));
        }
        return true;
    }
    // The line took these bytes of what to_caller() made.
    void sent(const uint8_t* wire, size_t n);

private:
    size_t replies(uint8_t* buf, size_t cap);
    void replied(size_t n);

    bool telnet_ = false;
    TermProbe probe_;
    ToCaller to_;
    FromCaller from_;
    TelnetIn telnet_in_;
    bool mid_pair_ = false;  // the line took the first 0xFF of a pair, not yet the second
    std::atomic<bool> ended_{false};  // farewell() was said
    // The reader adds answers while the sender, in another flow, may be
    // taking them: one writer and one reader, and never more in a line's
    // life than the offer and the answers the filter bounds, so the buffer
    // never has to wrap.
    uint8_t replies_[TELNET_WIRE_MAX] = {};
    std::atomic<size_t> replies_end_{0};  // the reader's
    std::atomic<size_t> replies_at_{0};   // the sender's
};
