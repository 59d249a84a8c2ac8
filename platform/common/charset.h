// What the caller's terminal makes of the door's bytes, adapted on the
// link: the door layer keeps speaking CP437 to a BBS terminal, and a caller
// whose terminal speaks UTF-8, or clears as xterm does, still sees the
// door's screen. Pure filters, byte by byte, so that a sequence split
// across two reads or writes is still one sequence.
#pragma once
#include <cstddef>
#include <cstdint>

enum class Charset { cp437, utf8 };
enum class CallerTerm { ansi_bbs, xterm };

// The door's bytes on their way to the caller.
class ToCaller {
public:
    static constexpr size_t MAX_OUT = 7;  // a form feed as clear and home

    ToCaller(Charset cs = Charset::cp437, CallerTerm term = CallerTerm::ansi_bbs) : cs_(cs), term_(term) {}
    // The most bytes that put() writes for one byte: the room it needs.
    size_t max_out() const;
    // Writes what the caller gets for `b` to `out`; returns how many bytes.
    size_t put(uint8_t b, uint8_t* out);

private:
    Charset cs_;
    CallerTerm term_;
    size_t clear_seen_ = 0;  // how much of ESC [ 2 J (or ESC [ !) has just gone out
};

// The caller's bytes on their way to the door: UTF-8 becomes the CP437 byte
// of its character, '?' where CP437 has none or the sequence is broken.
class FromCaller {
public:
    static constexpr size_t MAX_OUT = 2;  // a broken sequence's '?' and the byte that broke it

    explicit FromCaller(Charset cs = Charset::cp437) : cs_(cs) {}
    // Writes what the door gets for `b` to `out`; returns how many bytes
    // (0 inside a sequence).
    size_t put(uint8_t b, uint8_t* out);
    // 1 while a sequence is unfinished: k more bytes in give at most k + 1
    // out, so that is the room they need.
    size_t held() const { return need_ > 0 ? 1 : 0; }

private:
    Charset cs_;
    char32_t code_ = 0;  // the character so far
    int need_ = 0;       // continuation bytes still to come
    int len_ = 0;        // the whole sequence's length
};
