// The telnet filter as a table: bytes from the wire, the caller's data
// bytes and the answers owed. Every case means the same however the wire
// is cut into reads.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/telnet.h"

namespace {

using namespace std::string_literals;  // the cases hold NULs

// All three texts are std::string, so a NUL inside them counts by length. The name ends up in the
// test's name and must be unique, with letters, digits and underscores alone.
struct Case {
    const char* name;
    std::string wire;
    std::string data;
    std::string answer;
};

std::string repeat(const std::string& piece, int times)
{
    std::string r;
    for (int i = 0; i < times; i++)
        r += piece;
    return r;
}

// Feeds the wire in reads that end at each of `cuts`.
void feed(TelnetIn& in, const std::string& wire, const std::vector<size_t>& cuts, std::string* data,
          std::string* answer)
{
    // The cuts are end offsets in rising order and the last must be the wire's size, or the tail
    // is never fed. A cut equal to the one before gives an empty read. The filter state in `in`
    // lives across the reads, which is how a split command can be joined.
    size_t from = 0;
    for (size_t cut : cuts) {
        // Exactly as long as the read, since the filter may drop bytes but must not give out more
        // than it took.
        std::string buf(cut - from, '\0');
        const size_t n = telnet_in(in, reinterpret_cast<const uint8_t*>(wire.data() + from), cut - from,
                                         reinterpret_cast<uint8_t*>(buf.data()), answer);
        // A failure here returns from feed alone; the calling test goes on to compare what was
        // gathered so far.
        ASSERT_LE(n, cut - from);
        data->append(buf.data(), n);
        from = cut;
    }
}

// A client's whole environment as NEW-ENVIRON sends it (VAR name VALUE
// value ...): 112 bytes with IAC SB 39 IS and IAC SE.
const std::string new_environ = [] {
    const char* vars[][2] = {{"USER", "jcaller"},          {"TERM", "xterm-256color"}, {"DISPLAY", "localhost:10.0"},
                             {"LANG", "en_GB.UTF-8"},      {"COLORTERM", "truecolor"}, {"LOGNAME", "jane"}};
    std::string e;
    // The NUL needs the s suffix, as a plain literal would end there. A variable costs its two
    // texts plus 2: USER and jcaller make 4 + 7 + 2 = 13, and the six together 106.
    for (const auto& v : vars)
        e += "\x00"s + v[0] + "\x01" + v[1];
    return e;
}();

// A DO, a WILL and a window size, 3 + 3 + 9 = 15 bytes, none of them owed an answer; 5000 times
// makes 75000 bytes. Must stand above `cases`, which copies it while being built.
const std::string flood = repeat("\xff\xfd\x01\xff\xfb\x03\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s, 5000);

const Case cases[] = {
    {"plain", "Hello", "Hello", ""},
    {"every_byte_but_iac_and_cr", [] {
         // 254 bytes, NUL among them. FF is left out as it opens a command, and CR has cases of
         // its own.
         std::string w;
         for (int b = 0; b < 255; b++)
             if (b != '\r')
                 w += char(b);
         return w;
     }(), [] {
         std::string w;
         for (int b = 0; b < 255; b++)
             if (b != '\r')
                 w += char(b);
         return w;
     }(), ""},
    {"iac_iac_is_one_ff", "a\xff\xff" "b\xff\xff\xff\xff", "a\xff" "b\xff\xff", ""},
    {"cr_lf_is_data_here", "y\r\nn\r\0"s, "y\r\nn\r\0"s, ""},
    {"cr_then_command_then_lf", "\r\xff\xf1\n", "\r\n", ""},
    // Without the door's offer: its own options are agreed to, the far
    // side's echo and every option the door does not know refused.
    {"will_and_do_answered_as_agreed", "\xff\xfb\x01" "a\xff\xfd\x03" "b\xff\xfd\x18\xff\xfb\x1f", "ab",
     "\xff\xfe\x01\xff\xfb\x03\xff\xfc\x18\xff\xfe\x1f"},
    {"dont_is_acknowledged", "\xff\xfe\x01", "", "\xff\xfc\x01"},
    {"wont_is_acknowledged", "\xff\xfc\x18", "", "\xff\xfe\x18"},
    {"each_option_once", "\xff\xfe\x01\xff\xfe\x01\xff\xfc\x01\xff\xfc\x01\xff\xfe\x03",
     "", "\xff\xfc\x01\xff\xfe\x01\xff\xfc\x03"},
    {"option_255", "\xff\xfd\xffx\xff\xfe\xffy", "xy", "\xff\xfc\xff"},
    {"two_byte_commands", "a\xff\xf1" "b\xff\xf9" "c\xff\xf6" "d\xff\xf0" "e\xff\xf2" "f\xff\xf4g", "abcdefg", ""},
    {"byte_below_the_commands_after_iac", "a\xff\x41" "b", "ab", ""},
    {"subnegotiation", "a\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0" "b"s, "ab", ""},
    {"subnegotiation_with_its_own_ff", "\xff\xfa\x1f\x00\xff\xff\x00\x18\xff\xf0z"s, "z", ""},
    {"subnegotiation_holding_cr_lf_and_n", "\xff\xfa\x1f\x4e\x0d\x00\x0a\xff\xf0"s, "", ""},
    {"subnegotiation_empty", "\xff\xfa\xff\xf0ok", "ok", ""},
    {"unterminated_subnegotiation_ended_by_a_command", "\xff\xfa\x18\x00xterm\xff\xfb\x01ok"s, "ok", "\xff\xfe\x01"},
    {"unterminated_subnegotiation_ended_by_a_dont", "\xff\xfa\x18xterm\xff\xfe\x05ok", "ok", "\xff\xfc\x05"},
    {"new_environ_reply_of_112_bytes", "\xff\xfa\x27\x00"s + new_environ + "\xff\xf0" "y", "y", ""},
    {"subnegotiation_of_ten_kilobytes", "\xff\xfa\x27" + std::string(10240, 'q') + "\xff\xf0" "data", "data", ""},
    {"unterminated_subnegotiation_ended_by_an_undoubled_ff", "\xff\xfa\x18xterm\xff" "abc", "bc", ""},
    {"flood_of_negotiation_around_keys", flood + "y" + flood + "\r\n" + flood, "y\r\n", "\xff\xfb\x01\xff\xfd\x03"},
    {"flood_of_dont", repeat("\xff\xfe\x01", 20000) + "k", "k", "\xff\xfc\x01"},
    {"lone_iac_at_the_end", "abc\xff", "abc", ""},
    {"cr_at_the_end", "abc\r", "abc\r", ""},
};

TEST(TelnetFixture, NewEnvironReplyIsWhatClientsSend)
{
    // IAC SB 39 IS is four bytes and IAC SE two, so 106 + 6. If a variable is edited, this fails
    // before the case's name becomes untrue.
    EXPECT_EQ(new_environ.size() + 6, 112u);
}

class TelnetCase : public ::testing::TestWithParam<Case> {};

TEST_P(TelnetCase, InOneRead)
{
    // A new filter for each test, because it remembers the options it has answered.
    TelnetIn in;
    std::string data, answer;
    feed(in, GetParam().wire, {GetParam().wire.size()}, &data, &answer);
    EXPECT_EQ(data, GetParam().data);
    EXPECT_EQ(answer, GetParam().answer);
}

// A command split anywhere between two reads (a lone IAC at the end of the
// first, an option byte alone in the second) means what it meant whole.
TEST_P(TelnetCase, CutIntoTwoReadsAnywhere)
{
    const std::string& wire = GetParam().wire;
    // 97 shares no factor with the flood's 15-byte unit, so the sampled cuts fall on all 15 places
    // within it. The largest wire, 225003 bytes, gets 2320 cuts.
    const size_t step = wire.size() > 400 ? 97 : 1;  // the floods: a sample of the cuts
    // With step 1 this includes cut 0 and cut at the size, where one of the two reads is empty.
    for (size_t cut = 0; cut <= wire.size(); cut += step) {
        TelnetIn in;
        std::string data, answer;
        feed(in, wire, {cut, wire.size()}, &data, &answer);
        // ASSERT stops at the first bad cut instead of reporting thousands.
        ASSERT_EQ(data, GetParam().data) << "cut at " << cut;
        ASSERT_EQ(answer, GetParam().answer) << "cut at " << cut;
    }
}

TEST_P(TelnetCase, ByteByByte)
{
    const std::string& wire = GetParam().wire;
    std::vector<size_t> cuts;
    // Starts at 1 because a cut is where a read ends; the last one is the wire's size.
    for (size_t i = 1; i <= wire.size(); i++)
        cuts.push_back(i);
    TelnetIn in;
    std::string data, answer;
    feed(in, wire, cuts, &data, &answer);
    EXPECT_EQ(data, GetParam().data);
    EXPECT_EQ(answer, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Wire, TelnetCase, ::testing::ValuesIn(cases),
    [](const auto& info) { return std::string(info.param.name); });

// After the door's offer, the far side's replies: what the door answers.
// Only a change of state is answered; a far side that repeats, refuses or
// mirrors the door is answered a bounded number of times.
struct Negotiation {
    const char* name;
    std::string wire;
    std::string answer;
};

std::string cmd(uint8_t verb, uint8_t option) { return std::string{'\xff', char(verb), char(option)}; }

const std::string offer = cmd(TELNET_WILL, 1) + cmd(TELNET_WILL, 3) + cmd(TELNET_WILL, 0) + cmd(TELNET_DO, 0);
const std::string agreed = cmd(TELNET_DO, 1) + cmd(TELNET_DO, 3) + cmd(TELNET_DO, 0) + cmd(TELNET_WILL, 0);

const Negotiation negotiations[] = {
    {"agreed", agreed, ""},
    {"agreed_twice", agreed + agreed, ""},
    {"refused", cmd(TELNET_DONT, 1) + cmd(TELNET_DONT, 3) + cmd(TELNET_DONT, 0) + cmd(TELNET_WONT, 0), ""},
    {"refused_then_refused_again", cmd(TELNET_DONT, 1) + cmd(TELNET_DONT, 1) + cmd(TELNET_WONT, 0) + cmd(TELNET_WONT, 0),
     ""},
    // A far side that says back what it hears: WILL for WILL, DO for DO,
    // then the door's answers said back too.
    {"mirrored", offer + cmd(TELNET_DONT, 1) + cmd(TELNET_DO, 3), cmd(TELNET_DONT, 1) + cmd(TELNET_DO, 3)},
    {"do_answered_with_do", cmd(TELNET_DO, 0) + cmd(TELNET_DO, 0), ""},
    {"echo_turned_off_and_on", agreed + cmd(TELNET_DONT, 1) + cmd(TELNET_DONT, 1) + cmd(TELNET_DO, 1) + cmd(TELNET_DO, 1),
     cmd(TELNET_WONT, 1) + cmd(TELNET_WILL, 1)},
    {"binary_stopped_by_the_far_side", agreed + cmd(TELNET_WONT, 0) + cmd(TELNET_WILL, 0),
     cmd(TELNET_DONT, 0) + cmd(TELNET_DO, 0)},
    {"far_side_offers_to_echo", cmd(TELNET_WILL, 1) + cmd(TELNET_WILL, 1), cmd(TELNET_DONT, 1)},
    {"far_side_suppresses_go_ahead", cmd(TELNET_WILL, 3) + cmd(TELNET_WILL, 3), cmd(TELNET_DO, 3)},
    {"unknown_options_refused_once",
     cmd(TELNET_DO, 24) + cmd(TELNET_DO, 24) + cmd(TELNET_WILL, 31) + cmd(TELNET_WILL, 31) + cmd(TELNET_DONT, 24) +
         cmd(TELNET_WONT, 31),
     cmd(TELNET_WONT, 24) + cmd(TELNET_DONT, 31)},
    {"a_far_side_that_never_settles",
     agreed + repeat(cmd(TELNET_DONT, 1) + cmd(TELNET_DO, 1), 100),
     repeat(cmd(TELNET_WONT, 1) + cmd(TELNET_WILL, 1), TELNET_ANSWERS_MAX / 2)},
};

class TelnetNegotiation : public ::testing::TestWithParam<Negotiation> {};

TEST_P(TelnetNegotiation, AnswersOnlyChanges)
{
    TelnetIn in;
    std::string sent;
    telnet_offer(in, &sent);
    ASSERT_EQ(sent, offer);
    std::string data, answer;
    feed(in, GetParam().wire + "k", {GetParam().wire.size() + 1}, &data, &answer);
    EXPECT_EQ(data, "k");
    EXPECT_EQ(answer, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Replies, TelnetNegotiation, ::testing::ValuesIn(negotiations),
    [](const auto& info) { return std::string(info.param.name); });

// Two doors face each other (a door behind another's telnet, or a BBS in
// front that follows the same rules): each side's answers go to the other
// until neither owes any, which takes one exchange, and both agree.
TEST(TelnetNegotiation, TwoDoorsSettleAtOnce)
{
    TelnetIn a, b;
    std::string to_b, to_a;
    telnet_offer(a, &to_b);
    telnet_offer(b, &to_a);
    int rounds = 0;
    for (; rounds < 10 && !(to_a.empty() && to_b.empty()); rounds++) {
        std::string data, next_b, next_a;
        feed(b, to_b, {to_b.size()}, &data, &next_a);
        feed(a, to_a, {to_a.size()}, &data, &next_b);
        EXPECT_EQ(data, "");
        to_a = next_a;
        to_b = next_b;
    }
    EXPECT_LE(rounds, 2);
    EXPECT_EQ(a.us[TELNET_BINARY].q, TelnetSide::YES);
    EXPECT_EQ(a.him[TELNET_BINARY].q, TelnetSide::YES);
    EXPECT_EQ(a.him[TELNET_SGA].q, TelnetSide::YES);
    EXPECT_EQ(a.us[TELNET_ECHO].q, TelnetSide::NO) << "both echoing would send each key round for ever";
    EXPECT_EQ(a.him[TELNET_ECHO].q, TelnetSide::NO);
}

// Every verb of every option, again and again: what the door answers fits
// what a line keeps for it, and once each side has had its answers the
// same flood is answered no more.
TEST(TelnetNegotiation, FloodOfEveryOptionIsBounded)
{
    std::string round;
    for (int opt = 0; opt < 256; opt++)
        for (const uint8_t verb : {TELNET_DO, TELNET_WILL, TELNET_DONT, TELNET_WONT})
            round += cmd(verb, uint8_t(opt));
    TelnetIn in;
    std::string sent;
    telnet_offer(in, &sent);
    std::string data, answer;
    const std::string wire = repeat(round, 2 * TELNET_ANSWERS_MAX);
    feed(in, wire, {wire.size()}, &data, &answer);
    EXPECT_LE(sent.size() + answer.size(), TELNET_WIRE_MAX);
    EXPECT_FALSE(answer.empty());
    std::string again;
    feed(in, wire, {wire.size()}, &data, &again);
    EXPECT_EQ(again, "");
    EXPECT_EQ(data, "");
}

struct OutCase {
    const char* name;
    std::string data;
    std::string wire;
};

class TelnetOut : public ::testing::TestWithParam<OutCase> {};

// The way out knows no commands: FF is the one byte that changes, and a CR gets no NUL after it.
// FB, FD and F0 pass as they are, since they mean something only behind an FF.
TEST_P(TelnetOut, DoublesEachFf)
{
    std::string wire;
    telnet_out(reinterpret_cast<const uint8_t*>(GetParam().data.data()), GetParam().data.size(), &wire);
    EXPECT_EQ(wire, GetParam().wire);
}

INSTANTIATE_TEST_SUITE_P(Data, TelnetOut, ::testing::Values(
    OutCase{"nothing", "", ""},
    OutCase{"plain_and_cr_untouched", "a\r\n\rb", "a\r\n\rb"},
    OutCase{"one_ff", "\xff", "\xff\xff"},
    OutCase{"ffs_among_text", "a\xff" "b\xff\xff", "a\xff\xff" "b\xff\xff\xff\xff"},
    OutCase{"commands_are_data_here", "\xfb\xfd\xf0", "\xfb\xfd\xf0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
