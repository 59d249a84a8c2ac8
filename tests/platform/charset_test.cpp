// The caller's terminal on the link: CP437 to UTF-8 and back, and a clear
// that homes the cursor for terminals whose clear does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/charset.h"

namespace {

// The door's bytes through the filter, one write after another.
std::string to_caller(Charset cs, CallerTerm term, const std::vector<std::string>& writes)
{
    ToCaller f(cs, term);
    std::string got;
    for (const std::string& w : writes) {
        for (unsigned char b : w) {
            uint8_t out[ToCaller::MAX_OUT];
            const size_t n = f.put(b, out);
            EXPECT_LE(n, f.max_out());
            got.append(reinterpret_cast<char*>(out), n);
        }
    }
    return got;
}

// The caller's bytes through the filter, read after read; no read gives
// more than its own bytes and the one a sequence held over.
std::string from_caller(const std::vector<std::string>& reads)
{
    FromCaller f(Charset::utf8);
    std::string got;
    for (const std::string& r : reads) {
        const size_t room = r.size() + f.held();
        std::string part;
        for (unsigned char b : r) {
            uint8_t out[FromCaller::MAX_OUT];
            part.append(reinterpret_cast<char*>(out), f.put(b, out));
        }
        EXPECT_LE(part.size(), room);
        got += part;
    }
    return got;
}

struct OutCase {
    const char* name;
    Charset cs;
    CallerTerm term;
    std::vector<std::string> writes;
    std::string want;
};
class ToCallerTable : public ::testing::TestWithParam<OutCase> {};

TEST_P(ToCallerTable, Bytes)
{
    const OutCase& c = GetParam();
    EXPECT_EQ(to_caller(c.cs, c.term, c.writes), c.want);
}

constexpr Charset CP = Charset::cp437, U8 = Charset::utf8;
constexpr CallerTerm BBS = CallerTerm::ansi_bbs, XT = CallerTerm::xterm;

INSTANTIATE_TEST_SUITE_P(Cases, ToCallerTable, ::testing::Values(
    OutCase{"Cp437AsItIs", CP, BBS, {"\xc9\xcd\xbb \x82\x0c\x1b[2J"}, "\xc9\xcd\xbb \x82\x0c\x1b[2J"},
    OutCase{"BoxDrawing", U8, BBS, {"\xc9\xcd\xbb\xb3\xc8\xbc"}, "╔═╗│╚╝"},
    OutCase{"AccentedLetters", U8, BBS, {"\x82\x85\x87\x81\x94\x90\xa5"}, "éàçüöÉÑ"},
    OutCase{"ShadesAndBlocks", U8, BBS, {"\xb0\xb1\xb2\xdb\xdf\xfe\xff"}, "░▒▓█▀■\u00a0"},
    OutCase{"ControlCodesStay", U8, BBS, {std::string("\x00\x01\x07\x08\x0a\x0c\x0d\x11\x13\x1b\x7f", 11)},
            std::string("\x00\x01\x07\x08\x0a\x0c\x0d\x11\x13\x1b\x7f", 11)},
    OutCase{"EscapeSequencesStay", U8, BBS, {"\x1b[0;1;37;40m\xdb"}, "\x1b[0;1;37;40m█"},
    OutCase{"ClearThenHome", CP, XT, {"a\x1b[2Jb"}, "a\x1b[2J\x1b[Hb"},
    OutCase{"ClearSplitAcrossWrites", CP, XT, {"\x1b[", "2", "J"}, "\x1b[2J\x1b[H"},
    OutCase{"FormFeedAsClear", CP, XT, {"x\x0cy"}, "x\x1b[2J\x1b[Hy"},
    OutCase{"RipscripQueryClosed", CP, XT, {"\x1b[", "!M"}, "\x1b[!\x18M"},
    OutCase{"RipscripQueryAsItIsForBbs", U8, BBS, {"\x1b[!M"}, "\x1b[!M"},
    OutCase{"OtherSequencesUntouched", CP, XT, {"\x1b[2K\x1b[J\x1b[1J\x1b[12J\x1b\x1b[2J"},
            "\x1b[2K\x1b[J\x1b[1J\x1b[12J\x1b\x1b[2J\x1b[H"},
    OutCase{"BothAtOnce", U8, XT, {"\x1b[2J\xc4\x0c"}, "\x1b[2J\x1b[H─\x1b[2J\x1b[H"}),
    [](const auto& info) { return std::string(info.param.name); });

struct InCase {
    const char* name;
    std::vector<std::string> reads;
    std::string want;
};
class FromCallerTable : public ::testing::TestWithParam<InCase> {};

TEST_P(FromCallerTable, Bytes)
{
    EXPECT_EQ(from_caller(GetParam().reads), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Cases, FromCallerTable, ::testing::Values(
    InCase{"AsciiAsItIs", {"Jane\r"}, "Jane\r"},
    InCase{"BoxDrawing", {"╔═╗│"}, "\xc9\xcd\xbb\xb3"},
    InCase{"AccentedLetters", {"éàçÖ"}, "\x82\x85\x87\x99"},
    InCase{"NoSuchCharacter", {"€☺😀"}, "???"},
    InCase{"SplitAcrossReads", {"\xe2", "\x95", "\x94x"}, "\xc9x"},
    InCase{"XonXoffBetweenSequences", {"é\x13", "\x11à"}, "\x82\x13\x11\x85"},
    InCase{"XoffCutsASequence", {"\xe2\x95\x13"}, "?\x13"},
    InCase{"StrayContinuation", {"\x80" "a"}, "?a"},
    InCase{"ImpossibleBytes", {"\xc0\xaf\xff" "b"}, "???b"},
    InCase{"OverlongSlash", {"\xe0\x80\xaf"}, "?"},
    InCase{"Surrogate", {"\xed\xa0\x80"}, "?"},
    InCase{"BeyondUnicode", {"\xf4\x90\x80\x80"}, "?"},
    InCase{"NewLeadCutsASequence", {"\xc3\xc3\xa9"}, "?\x82"},
    InCase{"TruncatedThenEnter", {"\xe2\x95", "\r"}, "?\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FromCaller, Cp437LinkPassesEveryByte)
{
    FromCaller f(Charset::cp437);
    for (int b = 0; b < 256; b++) {
        uint8_t out[FromCaller::MAX_OUT];
        ASSERT_EQ(f.put(uint8_t(b), out), 1u);
        EXPECT_EQ(out[0], b);
    }
}

// Every CP437 byte the door sends comes back as itself from a UTF-8
// caller who echoes it, the control codes below 0x80 included.
TEST(Charset, EveryByteRoundTrips)
{
    ToCaller to(U8, BBS);
    FromCaller from(U8);
    for (int b = 0; b < 256; b++) {
        uint8_t wire[ToCaller::MAX_OUT], back[FromCaller::MAX_OUT];
        const size_t n = to.put(uint8_t(b), wire);
        std::string got;
        for (size_t i = 0; i < n; i++)
            got.append(reinterpret_cast<char*>(back), from.put(wire[i], back));
        EXPECT_EQ(got, std::string(1, char(b))) << "byte " << b;
    }
}

}  // namespace
