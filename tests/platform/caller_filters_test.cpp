// The caller's line as every host's binding filters it: the charset and
// the telnet together, both ways, and the telnet's answers sent by the
// line's sender between whole pairs however little the line takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/common/caller_filters.h"
#include "tests/support/tutorial_stream.h"

namespace {

// Drives a CallerFilters with byte strings in place of a real line and compares what comes out on
// either side. Each test calls reset() first to choose charset, terminal and telnet, then passes
// bytes through to_line() or from_line(). Answers to telnet commands are not part of either
// result: they queue inside the filter until reply() is given a writer. The last test interleaves
// both directions over a line that takes short writes, then parses the wire back into data and
// answers.
constexpr Charset CP = Charset::cp437, U8 = Charset::utf8;
constexpr CallerTerm BBS = CallerTerm::ansi_bbs, XT = CallerTerm::xterm;

std::string to_line(CallerFilters& f, const std::string& door)
{
    std::string wire;
    for (const char c : door) {
        uint8_t out[CallerFilters::MAX_OUT];
        const size_t n = f.to_caller(uint8_t(c), out);
        EXPECT_LE(n, f.max_out()) << "for " << int(uint8_t(c));
        wire.append(reinterpret_cast<const char*>(out), n);
    }
    return wire;
}

FromLine from_line(CallerFilters& f, std::string wire, std::string* door)
{
    std::vector<uint8_t> out(wire.size() + f.undecided());
    const FromLine r = f.from_caller(reinterpret_cast<uint8_t*>(wire.data()), wire.size(), 0, out.data());
    door->assign(reinterpret_cast<const char*>(out.data()), r.out);
    return r;
}

// The door's offer on a telnet line: WILL ECHO, WILL SUPPRESS-GO-AHEAD,
// WILL BINARY, DO BINARY.
const std::string offer = telnet_offer_stream;

// The writer takes all it is offered, so a single reply() must report that it finished and leave
// nothing queued.
std::string replies(CallerFilters& f)
{
    std::string got;
    EXPECT_TRUE(f.reply([&](const uint8_t* b, size_t n) {
        got.append(reinterpret_cast<const char*>(b), n);
        return int(n);
    }));
    EXPECT_FALSE(f.replying());
    return got;
}

struct ToCase {
    const char* name;
    Charset cs;
    CallerTerm term;
    bool telnet;
    std::string door, wire;
};
class ToTheCaller : public ::testing::TestWithParam<ToCase> {};

TEST_P(ToTheCaller, CharsetThenTelnet)
{
    const ToCase& c = GetParam();
    CallerFilters f;
    f.reset(c.cs, c.term, c.telnet);
    EXPECT_EQ(to_line(f, c.door), c.wire);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToTheCaller, ::testing::Values(
    ToCase{"PlainLineAsItIs", CP, BBS, false, "a\xff\r\n", "a\xff\r\n"},
    ToCase{"TelnetDoublesEach0xFF", CP, BBS, true, "a\xff\xff" "b", "a\xff\xff\xff\xff" "b"},
    ToCase{"Utf8HasNo0xFFToDouble", U8, BBS, true, "\xff\xdb", "\xc2\xa0\xe2\x96\x88"},
    ToCase{"XtermClearOverTelnet", CP, XT, true, "\x0c\xff", "\x1b[2J\x1b[H\x1b[1;23r\xff\xff"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FromTheCaller, TelnetCommandsOutThenTheCharset)
{
    CallerFilters f;
    f.reset(U8, BBS, true);
    EXPECT_EQ(replies(f), offer) << "the offer, before anything";
    std::string door;
    FromLine r = from_line(f, "\xff\xfe\x05" "a\xc3\xa9\r\n\xff\xff", &door);
    EXPECT_EQ(door, "a\x82\r?") << "e acute in CP437, CR LF one Enter, a data 0xFF no UTF-8";
    EXPECT_EQ(r.data, 6u);
    EXPECT_EQ(r.last, 0xFF);
    EXPECT_EQ(replies(f), "\xff\xfc\x05");

    r = from_line(f, std::string("\xff\xfd\x01\xff\xfa\x1f\x00\x50\xff\xf0", 10), &door);
    EXPECT_EQ(r.data, 0u) << "commands only: nothing of the caller's";
    EXPECT_EQ(door, "");
    EXPECT_FALSE(f.replying()) << "the offer agreed to and a subnegotiation want no answer";

    r = from_line(f, "x\x13", &door);
    EXPECT_EQ(r.last, 0x13) << "the XOFF, as the caller sent it";
}

// A run of XON and XOFF leaves the driver as its last byte would: only
// that one goes on, since each costs the driver an interrupt of its own.
struct FlowCase {
    const char* name;
    bool telnet;
    std::string wire, door;
};
class FlowRuns : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowRuns, GoOnAsTheirLast)
{
    const FlowCase& c = GetParam();
    CallerFilters f;
    f.reset(CP, BBS, c.telnet);
    std::string door;
    const FromLine r = from_line(f, c.wire, &door);
    EXPECT_EQ(door, c.door);
    EXPECT_EQ(r.last, uint8_t(c.wire.back())) << "the last byte as the caller sent it";
}

INSTANTIATE_TEST_SUITE_P(
    FromTheCaller, FlowRuns,
    ::testing::Values(FlowCase{"XonsThenXoff", false, "\x11\x11\x11\x13", "\x13"},
                      FlowCase{"XoffsThenXon", false, "\x13\x13\x11", "\x11"},
                      FlowCase{"KeysBetweenRunsStay", false, "a\x13\x11" "b\x11\x13\x13", "a\x11" "b\x13"},
                      FlowCase{"OneOfEachAlone", false, "\x13x\x11", "\x13x\x11"},
                      // A telnet command between them is no byte of the caller's.
                      FlowCase{"RunAcrossATelnetCommand", true, "\x13\xff\xf1\x11", "\x11"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FromTheCaller, PlainLineKeepsTelnetBytes)
{
    CallerFilters f;
    f.reset(CP, BBS, false);
    std::string door;
    const FromLine r = from_line(f, "\xff\xfe\x01", &door);
    EXPECT_EQ(door, "\xff\xfe\x01");
    EXPECT_EQ(r.data, 3u);
    EXPECT_FALSE(f.replying());
}

// A line that takes, write after write, the next count of its script
// (0: nothing).
struct Script {
    const char* name;
    // Must not be empty, as the turn is taken modulo its size, and needs a count above zero or the
    // loop never ends by itself.
    std::vector<size_t> takes;
};
class TelnetPartialWrites : public ::testing::TestWithParam<Script> {};

TEST_P(TelnetPartialWrites, PairsStayWhole)
{
    std::mt19937 rng(5);
    std::string sent;
    for (int i = 0; i < 3000; i++)
        sent += rng() % 3 ? char(rng()) : '\xff';
    CallerFilters f;
    f.reset(CP, BBS, true);
    const std::vector<size_t>& takes = GetParam().takes;
    size_t turn = 0;
    std::string wire;
    auto write = [&](const uint8_t* b, size_t n) {
        const size_t k = std::min(n, takes[turn++ % takes.size()]);
        wire.append(reinterpret_cast<const char*>(b), k);
        return int(k);
    };

    // As a binding does: the door's bytes queued as the line's, what a
    // write took gone from the queue, the answers first; now and then the
    // caller demands that an option stop, which the door acknowledges
    // (or takes as the refusal of its offer).
    const std::string queued = to_line(f, sent);
    std::string answers_due = offer;
    size_t at = 0;
    for (int pass = 0; at < queued.size() || f.replying(); pass++) {
        ASSERT_LT(pass, 100000) << "no progress";
        if (pass % 3 == 0 && pass / 3 < 200) {
            const char option = char(pass / 3);
            std::string door;
            EXPECT_EQ(from_line(f, std::string("\xff\xfe") + option, &door).data, 0u) << "a command is no data";
            if (option != TELNET_BINARY && option != TELNET_ECHO && option != TELNET_SGA)
                answers_due += std::string("\xff\xfc") + option;  // the offered ones: refused, nothing owed
        }
        if (!f.reply(write) || at == queued.size())
            continue;
        const int w = write(reinterpret_cast<const uint8_t*>(queued.data() + at), queued.size() - at);
        f.sent(reinterpret_cast<const uint8_t*>(queued.data() + at), size_t(w));
        at += size_t(w);
    }

    std::string data, answers;
    for (size_t i = 0; i < wire.size(); i++) {
        if (wire[i] != '\xff') {
            data += wire[i];
            continue;
        }
        ASSERT_LT(i + 1, wire.size()) << "a lone IAC at the end";
        if (wire[i + 1] == '\xff') {
            data += '\xff';
            i++;
        } else {
            ASSERT_GE(uint8_t(wire[i + 1]), TELNET_WILL) << "only options are ever sent; at " << i;
            ASSERT_LT(i + 2, wire.size());
            answers += wire.substr(i, 3);
            i += 2;
        }
    }
    EXPECT_TRUE(data == sent) << "first difference at "
                              << std::mismatch(data.begin(), data.end(), sent.begin()).first - data.begin();
    EXPECT_EQ(answers, answers_due);
}

// Taking one byte at a time splits every pair, while taking two splits those that start at an odd
// offset. The mixed script moves at most 15 bytes in seven writes, three of which take nothing.
INSTANTIATE_TEST_SUITE_P(Wires, TelnetPartialWrites, ::testing::Values(
    Script{"one_byte_a_time", {1}},
    Script{"two", {2}},
    Script{"three", {3}},
    Script{"one_then_full", {1, 0}},
    Script{"odd_runs_and_full_lines", {5, 0, 0, 2, 7, 1, 0}},
    Script{"all_at_once", {1 << 20}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// KELVANE_TERM=auto: from the question's going into the queue until the
// reader's first look, a sender in another flow is told to wake the
// reader; the look starts the answer's bound, and a line that asks
// nothing never says so.
TEST(Question, UnheardUntilTheReaderLooks)
{
    CallerFilters f;
    f.reset(CP, CallerTerm::detect, false);
    EXPECT_EQ(to_line(f, "\x1b[0m"), "\x1b[0m");
    EXPECT_FALSE(f.question_unheard()) << "nothing asked before the first clear";
    EXPECT_EQ(to_line(f, "\x1b[2J"), "\x1b[2H\x1b[2J\x1b[6n\x1b[H");
    EXPECT_TRUE(f.question_unheard());
    EXPECT_EQ(f.due(500), 500 + FromCaller::ANSWER_MS) << "the look at 500 starts the bound";
    EXPECT_FALSE(f.question_unheard());
    std::string door;
    from_line(f, "\x1b[1;1R", &door);
    EXPECT_EQ(door, "");
    EXPECT_FALSE(f.question_unheard());
    CallerFilters plain;
    plain.reset(CP, BBS, false);
    to_line(plain, "\x1b[2J");
    EXPECT_FALSE(plain.question_unheard());
}

}  // namespace

// A line that says its bytes pass as they are is taken at its word by the
// transmit queue, which then stores them without asking: it must say so
// only where every byte, in every state of the screen's sequences, comes
// back one for one, and for every other line it must not.
TEST(ToTheCaller, PassesOnlyWhereEveryByteIsItself)
{
    constexpr CallerTerm AUTO = CallerTerm::detect;
    const struct {
        Charset cs;
        CallerTerm term;
        bool telnet, passes;
    } cases[] = {
        {CP, BBS, false, true},       {CP, BBS, true, false},  {U8, BBS, false, false},
        {CP, XT, false, false},       {CP, AUTO, false, false}, {Charset::detect, BBS, false, false},
    };
    std::mt19937 rng(33);
    for (const auto& c : cases) {
        CallerFilters f;
        f.reset(c.cs, c.term, c.telnet);
        EXPECT_EQ(f.passes(), c.passes) << int(c.cs) << " " << int(c.term) << " " << c.telnet;
        if (!f.passes())
            continue;
        // every byte after every short sequence head, then a random stream
        std::string door;
        for (const char* head : {"", "\x1b", "\x1b[", "\x1b[2", "\x1b[2;"})
            for (int b = 0; b < 256; b++)
                door += std::string(head) + char(b);
        for (int i = 0; i < 100000; i++)
            door += char(rng() % 4 ? "\x1b[2J;0123456789Hm\f\x7f\xff\r\n"[rng() % 20] : char(rng()));
        EXPECT_EQ(to_line(f, door), door);
        EXPECT_TRUE(f.passes());
    }
}
