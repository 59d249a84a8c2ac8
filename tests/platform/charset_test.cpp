// The caller's terminal on the link: CP437 to UTF-8 and back, and a clear
// that homes the cursor for terminals whose clear does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ansi_bytes.h"
#include "platform/common/charset.h"

namespace {

// The door's bytes through a filter, one write after another.
std::string through(ToCaller& f, const std::vector<std::string>& writes)
{
    // Nothing is flushed at the end of the writes. A case whose last byte is an ESC that the
    // filter still holds in UTF-8 mode would lack that ESC in the result.
    std::string got;
    for (const std::string& w : writes) {
        for (unsigned char b : w) {
            uint8_t out[ToCaller::MAX_OUT];
            const size_t n = f.put(b, out);
            // The count may be 0 while a byte is held, and more than one when a glyph or an added
            // sequence goes out. It must stay within what the filter itself declares through
            // max_out(), checked at each byte and not only at the end.
            EXPECT_LE(n, f.max_out());
            got.append(reinterpret_cast<char*>(out), n);
        }
    }
    return got;
}

std::string to_caller(Charset cs, CallerTerm term, const std::vector<std::string>& writes)
{
    // One filter serves the whole case, so what it holds or has recognised carries over from one
    // write to the next, and nothing carries over between cases.
    ToCaller f(cs, term);
    return through(f, writes);
}

// The caller's bytes through the filter, read after read; no read gives
// more than its own bytes and the one a sequence held over.
std::string from_caller(const std::vector<std::string>& reads)
{
    FromCaller f(Charset::utf8);
    std::string got;
    for (const std::string& r : reads) {
        const size_t room = r.size() + f.undecided();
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

// A row of the table. The name becomes part of the test's name, so it may hold only letters,
// digits and underscores and must be unique in the suite. Strings with a NUL inside need the
// constructor that takes a length, as a plain literal would end at the NUL.
struct OutCase {
    const char* name;
    Charset cs;
    CallerTerm term;
    // Each element is one write, and the places where they are split matter: {"\x1b[", "2", "J"}
    // must give the same as the clear sent whole.
    std::vector<std::string> writes;
    std::string want;
};
class ToCallerTable : public ::testing::TestWithParam<OutCase> {};

TEST_P(ToCallerTable, Bytes)
{
    const OutCase& c = GetParam();
    EXPECT_EQ(to_caller(c.cs, c.term, c.writes), c.want);
}

// These short names also serve the round-trip, expiry and probe tests further down, not only the
// table.
constexpr Charset CP = Charset::cp437, U8 = Charset::utf8;
constexpr CallerTerm BBS = CallerTerm::ansi_bbs, XT = CallerTerm::xterm;

INSTANTIATE_TEST_SUITE_P(Cases, ToCallerTable, ::testing::Values(
    OutCase{"Cp437AsItIs", CP, BBS, {"\xc9\xcd\xbb \x82\x0c\x1b[2J"}, "\xc9\xcd\xbb \x82\x0c\x1b[2J"},
    OutCase{"BoxDrawing", U8, BBS, {"\xc9\xcd\xbb\xb3\xc8\xbc"}, "╔═╗│╚╝"},
    OutCase{"AccentedLetters", U8, BBS, {"\x82\x85\x87\x81\x94\x90\xa5"}, "éàçüöÉÑ"},
    OutCase{"ShadesAndBlocks", U8, BBS, {"\xb0\xb1\xb2\xdb\xdf\xfe\xff"}, "░▒▓█▀■\u00a0"},
    OutCase{"GlyphsBelowSpace", U8, BBS, {std::string("\x00\x01\x02\x0e\x10\x11\x13\x1e\x1f", 9)},
            " ☺☻♫►◄‼▲▼"},
    OutCase{"ControlsTheScreenCarriesOut", U8, BBS, {"\x07\x08\x09\x0a\x0c\x0d\x7f"},
            "\x07\x08\x09\x0a\x0c\x0d\x7f"},
    OutCase{"EscapeBeforeALetterIsPainted", U8, BBS, {"\x1bx"}, "←x"},
    OutCase{"EscapeBeforeAControlPaintsTheControl", U8, BBS, {"\x1b\x07\x1b\x0c\x1b\x7f\x1b\x09"}, "←•←♀←⌂←○"},
    OutCase{"EscapeBeforeWhatACellCarriesOut", U8, BBS, {"\x1b\x0a\x1b\x0d\x1b\x08"}, "←\n←\r←\x08"},
    OutCase{"EscapeEscapeSequence", U8, BBS, {"\x1b\x1b[1m\x01"}, "←\x1b[1m☺"},
    OutCase{"EscapeHeldAcrossWrites", U8, BBS, {"\x1b", "[0m", "\x1b", "\x10"}, "\x1b[0m←►"},
    OutCase{"SequenceBytesStay", U8, BBS, {"\x1b[5\x01\x01\x1b[\x10\x10"}, "\x1b[5\x01☺\x1b[\x10►"},
    OutCase{"AbandonedSequence", U8, BBS, {"\x1b[" + std::string(253, '1') + "\x01"},
            "\x1b[" + std::string(253, '1') + "☺"},
    OutCase{"Cp437ControlsAsTheyAre", CP, BBS, {std::string("\x1bx\x00\x01\x10\x1b\x1b[1m", 9)},
            std::string("\x1bx\x00\x01\x10\x1b\x1b[1m", 9)},
    OutCase{"XtermFormFeedAfterEscapeIsAGlyph", U8, XT, {"\x1b\x0c"}, "←♀"},
    OutCase{"EscapeSequencesStay", U8, BBS, {"\x1b[0;1;37;40m\xdb"}, "\x1b[0;1;37;40m█"},
    // xterm's clears: a home, and the window's scroll region (set again at each).
    OutCase{"ClearThenHome", CP, XT, {"a\x1b[2Jb"}, "a\x1b[2J\x1b[H\x1b[1;23rb"},
    OutCase{"ClearSplitAcrossWrites", CP, XT, {"\x1b[", "2", "J"}, "\x1b[2J\x1b[H\x1b[1;23r"},
    OutCase{"FormFeedAsClear", CP, XT, {"x\x0cy"}, "x\x1b[2J\x1b[H\x1b[1;23ry"},
    OutCase{"DoorsOwnMarginsUndone", CP, XT, {"\x1b[2J", "\x1b[5;10r", "\x1b[r"},
            "\x1b[2J\x1b[H\x1b[1;23r\x1b[5;10r\x1b[1;23r\x1b[r\x1b[1;23r"},
    OutCase{"MarginsBeforeTheWindowAsTheyAre", U8, XT, {"\x1b[r\x1b[2J"}, "\x1b[r\x1b[2J\x1b[H\x1b[1;23r"},
    OutCase{"BbsTerminalNeverGetsTheWindow", CP, BBS, {"\x1b[2J\x1b[5;10r\x1b[r\x0c"}, "\x1b[2J\x1b[5;10r\x1b[r\x0c"},
    OutCase{"DelAsTheStepBackXtermTakes", U8, XT, {"[\x7f]"}, "[\x08]"},
    OutCase{"RipscripQueryClosed", CP, XT, {"\x1b[", "!M"}, "\x1b[!\x18M"},
    OutCase{"RipscripQueryAsItIsForBbs", U8, BBS, {"\x1b[!M"}, "\x1b[!M"},
    OutCase{"OtherSequencesUntouched", CP, XT, {"\x1b[2K\x1b[J\x1b[1J\x1b[12J\x1b\x1b[2J"},
            "\x1b[2K\x1b[J\x1b[1J\x1b[12J\x1b\x1b[2J\x1b[H\x1b[1;23r"},
    OutCase{"BothAtOnce", U8, XT, {"\x1b[2J\xc4\x0c"}, "\x1b[2J\x1b[H\x1b[1;23r─\x1b[2J\x1b[H\x1b[1;23r"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the caller sends, read by read, and the CP437 bytes the door should get for all of it
// together.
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

// Damage costs one "?" per broken sequence, not per byte: e0 80 af is taken whole and refused
// once, while c0, af and ff cannot belong together and give three. A byte that cuts a sequence
// short is still handled itself, so c3 c3 a9 gives "?" and then 0x82. The glyphs ☺♪⌂← would map
// back to 0x01, 0x0D, 0x7F and 0x1B, so they become "?" rather than keys. A CR swallows just one
// LF or NUL behind it: "\r\n\n" keeps its second LF.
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
    InCase{"TruncatedThenEnter", {"\xe2\x95", "\r"}, "?\r"},
    InCase{"OverlongThreeByteLetter", {"\xe0\x83\xa9"}, "?"},
    InCase{"OverlongFourByteLetter", {"\xf0\x80\x83\xa9"}, "?"},
    InCase{"GlyphsAreNoControlKeys", {"☺♪⌂←"}, "????"},
    InCase{"CrLfIsOneEnter", {std::string("y\r\nn\r\0x", 7)}, "y\rn\rx"},
    InCase{"CrLfSplitAcrossReads", {"\r", "\n", "\r", std::string(1, '\0')}, "\r\r"},
    InCase{"LfAndNulAloneStay", {std::string("\n\0\n", 3)}, std::string("\n\0\n", 3)},
    InCase{"CrCrLf", {"\r\r\n"}, "\r\r"},
    InCase{"CrLfLf", {"\r\n\n"}, "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FromCaller, Cp437LinkPassesEveryByte)
{
    FromCaller f(Charset::cp437);
    // Counting upwards keeps CR joining out of this test: 0x0A follows 0x09 and 0x00 comes first,
    // so neither ever stands behind a CR, where it would be swallowed.
    for (int b = 0; b < 256; b++) {
        uint8_t out[FromCaller::MAX_OUT];
        // An assertion that stops the test, since out[0] is not written when put gives nothing.
        ASSERT_EQ(f.put(uint8_t(b), out), 1u);
        EXPECT_EQ(out[0], b);
    }
}

TEST(FromCaller, Cp437LinkJoinsCrLf)
{
    FromCaller f(Charset::cp437);
    std::string got;
    // The length 9 keeps the NUL and what follows it. The LF after the first CR and the NUL after
    // the second give 0 bytes each, while the LF after "c" has no CR before it and stays.
    for (unsigned char b : std::string("a\r\nb\r\0c\n\xff", 9)) {
        uint8_t out[FromCaller::MAX_OUT];
        got.append(reinterpret_cast<char*>(out), f.put(b, out));
    }
    EXPECT_EQ(got, "a\rb\rc\n\xff");
}

// Every CP437 byte the door sends comes back as itself from a UTF-8
// caller who echoes it, but for the glyphs below 0x80 that the screen
// paints for control codes: those come back as "?", never as a control,
// and NUL, painted blank, as a space.
TEST(Charset, EveryByteRoundTrips)
{
    for (int b = 0; b < 256; b++) {
        if (b == 0x1B)
            continue;  // held until the next byte says what it is
        // New filters for each byte, so nothing held or remembered from one value can change the
        // result of the next.
        ToCaller to(U8, BBS);
        FromCaller from(U8);
        uint8_t wire[ToCaller::MAX_OUT], back[FromCaller::MAX_OUT];
        const size_t n = to.put(uint8_t(b), wire);
        std::string got;
        // The echo is fed back byte by byte. For 0xC9 the wire carries e2 95 94: the first two
        // puts give nothing, the third gives 0xC9.
        for (size_t i = 0; i < n; i++)
            got.append(reinterpret_cast<char*>(back), from.put(wire[i], back));
        const bool painted_control = (b < 0x20 || b == 0x7F) && !ansi_is_control(uint8_t(b));
        // NUL has to be tested first: it lies below 0x20 too and would otherwise be expected as
        // "?". A byte such as 0x01 goes out as ☺ and is expected back as "?".
        const std::string want = b == 0 ? " " : painted_control ? "?" : std::string(1, char(b));
        EXPECT_EQ(got, want) << "byte " << b;
    }
}

// A lone lead byte gives its "?" once its time is up, not at the next byte.
TEST(FromCaller, LoneLeadByteExpires)
{
    FromCaller f(U8);
    uint8_t out[FromCaller::MAX_OUT];
    EXPECT_EQ(f.due(5000), FromCaller::NEVER);
    EXPECT_EQ(f.put(0xE9, out, 5000), 0u);
    EXPECT_EQ(f.undecided(), 1u);
    EXPECT_EQ(f.due(5000), 5000 + FromCaller::LEAD_MS);
    EXPECT_EQ(f.expire(5000 + FromCaller::LEAD_MS - 1, out), 0u);
    ASSERT_EQ(f.expire(5000 + FromCaller::LEAD_MS, out), 1u);
    EXPECT_EQ(out[0], '?');
    EXPECT_EQ(f.due(5200), FromCaller::NEVER);
    ASSERT_EQ(f.put('y', out, 5200), 1u);
    EXPECT_EQ(out[0], 'y');
    // completed in time, it is one character
    EXPECT_EQ(f.put(0xC3, out, 6000), 0u);
    ASSERT_EQ(f.put(0xA9, out, 6099), 1u);
    EXPECT_EQ(out[0], 0x82);
    EXPECT_EQ(f.expire(7000, out), 0u);
}

}  // namespace

namespace {

// KELVANE_TERM=auto: the question after the first clear, and the answer
// taken out of the caller's bytes, whatever else they type around it.
struct Probed {
    TermProbe probe;
    ToCaller to;
    FromCaller from;

    explicit Probed(Charset cs = U8, CallerTerm term = CallerTerm::detect) : to(cs, term, &probe), from(cs, &probe) {}

    std::string send(const std::string& door) { return through(to, {door}); }
    // The caller's read at `now`, after what time settled before it.
    std::string read(const std::string& wire, int64_t now)
    {
        std::string got = settle(now);
        const size_t room = wire.size() + from.undecided();
        std::string part;
        for (unsigned char b : wire) {
            uint8_t out[FromCaller::MAX_OUT];
            part.append(reinterpret_cast<char*>(out), from.put(b, out, now));
        }
        EXPECT_LE(part.size(), room);
        return got + part;
    }
    std::string settle(int64_t now)
    {
        const size_t room = from.undecided();
        uint8_t out[FromCaller::MAX_OUT];
        const int64_t due = from.due(now);
        const size_t n = due != FromCaller::NEVER && due <= now ? from.expire(now, out) : 0;
        EXPECT_LE(n, room);
        return std::string(reinterpret_cast<char*>(out), n);
    }
};

// The question has two forms. Where the charset is the sysop's, it asks
// the kind alone, with the bytes BBS terminals are known to answer: a
// move to row 2, a clear and the question. Where the charset is to be
// found as well: the region, the cursor off the top left, a clear, the
// character, down to the window's bottom, the question.
struct AskedCase {
    const char* name;
    Charset cs;
    std::string want;  // for the door's clear and a 0x10 after it
};
class AskedOnce : public ::testing::TestWithParam<AskedCase> {};

TEST_P(AskedOnce, AfterTheFirstClear)
{
    const AskedCase& c = GetParam();
    Probed p(c.cs);
    EXPECT_EQ(p.send("\x1b[!hi\x0c"), "\x1b[!hi\x0c") << "nothing asked before a clear, nothing changed";
    EXPECT_EQ(p.probe.phase.load(), TermProbe::NOT_ASKED);
    EXPECT_EQ(p.send("\x1b[2J\x10"), c.want);
    EXPECT_EQ(p.probe.phase.load(), TermProbe::ASKED);
    EXPECT_EQ(p.send("\x1b[2J"), "\x1b[2J") << "asked once";
    EXPECT_EQ(p.from.due(40), 40 + FromCaller::ANSWER_MS) << "the reader's first look starts the bound";
    EXPECT_EQ(p.probe.phase.load(), TermProbe::LISTENING);
    EXPECT_EQ(p.from.due(90), 40 + FromCaller::ANSWER_MS) << "and only the first";
    EXPECT_FALSE(p.to.xterm());
    EXPECT_TRUE(p.to.places_rows()) << "a terminal that homes on a clear may still not wrap (minicom)";
    EXPECT_FALSE(ToCaller(Charset::utf8, CallerTerm::ansi_bbs).places_rows());
    EXPECT_TRUE(ToCaller(Charset::cp437, CallerTerm::xterm).places_rows());
}

INSTANTIATE_TEST_SUITE_P(Forms, AskedOnce, ::testing::Values(
    AskedCase{"KindAloneInUtf8", U8, "\x1b[2H\x1b[2J\x1b[6n\x1b[H►"},
    AskedCase{"KindAloneInCp437", CP, "\x1b[2H\x1b[2J\x1b[6n\x1b[H\x10"},
    AskedCase{"WithTheCharset", Charset::detect,
              "\x1b[2J\x1b[1;23r\x1b[2;5H\x1b[2J\xe1\xba\xbf\x1b[23B\x1b[6n\x1b[2J\x1b[H\x10"}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
    const char* name;
    Charset cs;                      // which question: the kind's alone, or with the charset's (detect)
    std::vector<std::string> reads;  // 10 ms apart, the question asked at 0
    std::string keys;
    uint8_t phase;
};
class AnswerTable : public ::testing::TestWithParam<AnswerCase> {};

// An xterm-like terminal found by the kind's question takes the region at
// once, its cursor kept, and again at each clear; where the question tried
// it, the answer says.
TEST_P(AnswerTable, KeysAndVerdict)
{
    const AnswerCase& c = GetParam();
    Probed p(c.cs);
    p.send("\x1b[2J");
    std::string keys = p.read("", 0);
    int64_t now = 0;
    for (const std::string& r : c.reads)
        keys += p.read(r, now += 10);
    keys += p.settle(now + 5000);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(p.probe.phase.load(), c.phase);
    const bool xterm = TermProbe::kind(c.phase) == TermProbe::XTERM;
    EXPECT_EQ(p.to.xterm(), xterm);
    const bool found = c.cs != Charset::detect && xterm;
    const bool region = found || (c.phase & TermProbe::SCROLLS) != 0;
    EXPECT_EQ(p.send("\x1b[2J"), std::string(found ? "\x1b" "7\x1b[1;23r\x1b" "8" : "") + "\x1b[2J" +
                                     (xterm ? "\x1b[H" : "") + (region ? "\x1b[1;23r" : ""));
}

constexpr uint8_t ANS = TermProbe::ANSI_BBS, XTM = TermProbe::XTERM, SCR = TermProbe::SCROLLS;
constexpr Charset AUTO = Charset::detect;

INSTANTIATE_TEST_SUITE_P(Cases, AnswerTable, ::testing::Values(
    AnswerCase{"HomedIsAnsiBbs", U8, {"\x1b[1;1R"}, "", ANS},
    AnswerCase{"RowTwoIsXterm", U8, {"\x1b[2;1R"}, "", XTM},
    AnswerCase{"RowOneElsewhereIsXtermToTheKindAlone", U8, {"\x1b[1;5R"}, "", XTM},
    AnswerCase{"WindowsBottomTellsTheKindAloneNothing", U8, {"\x1b[23;1R"}, "", XTM},
    AnswerCase{"HomedToTheQuestionWithTheCharset", AUTO, {"\x1b[1;1R"}, "", ANS},
    AnswerCase{"HomedAndStoppedAtTheWindowsBottom", AUTO, {"\x1b[23;1R"}, "", ANS | SCR},
    AnswerCase{"HomedAndPastTheWindow", AUTO, {"\x1b[25;1R"}, "", ANS},
    AnswerCase{"LeftOfThePlaceIsHomed", AUTO, {"\x1b[2;4R"}, "", ANS},
    AnswerCase{"ElsewhereIsXterm", U8, {"\x1b[24;80R"}, "", XTM},
    AnswerCase{"RowOneElsewhereIsXterm", AUTO, {"\x1b[1;5R"}, "", XTM},
    AnswerCase{"SplitAcrossReads", U8, {"\x1b", "[", "1", "7;", "9", "R"}, "", XTM},
    AnswerCase{"KeysAroundIt", U8, {"ab\x1b[5;9Rc", "d"}, "abcd", XTM},
    AnswerCase{"ArrowAndFunctionKeysBeforeIt", AUTO, {"\x1b[A\x1b[21~", "\x1b[23;5R", "\x1b[B"}, "\x1b[A\x1b[21~\x1b[B", XTM | SCR},
    AnswerCase{"KeySequenceCutByTheAnswer", U8, {"\x1b[2\x1b[3;7R"}, "\x1b[2", XTM},
    AnswerCase{"EnterAroundIt", U8, {"\r", "\x1b[1;1R\n", "x\r\n"}, "\rx\r", ANS},
    AnswerCase{"NoNumber", U8, {"\x1b[Rk"}, "k", ANS},
    AnswerCase{"OneNumber", U8, {"\x1b[7Rk"}, "k", ANS},
    AnswerCase{"ThreeNumbers", U8, {"\x1b[1;2;3Rk"}, "k", ANS},
    AnswerCase{"EmptyNumber", U8, {"\x1b[;5Rk"}, "k", ANS},
    AnswerCase{"TooLong", U8, {"\x1b[123456789012345678;1Rk"}, "k", ANS},
    AnswerCase{"TooLongEndedByAKey", U8, {"\x1b[123456789012345678;1k"}, "k", ANS},
    AnswerCase{"CutShortAndSilent", U8, {"\x1b[12;"}, "", ANS},
    AnswerCase{"NeverAnswered", U8, {"yes", "\r"}, "yes\r", ANS},
    AnswerCase{"LoneEscapeWhileWaiting", U8, {"\x1b"}, "\x1b", ANS},
    AnswerCase{"Utf8AroundIt", U8, {"\xc3", "\xa9\x1b[3;7R\xe2\x95\x94"}, "\x82\xc9", XTM},
    AnswerCase{"BrokenUtf8BeforeIt", U8, {"\xc3\x1b[3;7R"}, "?", XTM}),
    [](const auto& info) { return std::string(info.param.name); });

// An answer after the bound changes nothing and is never keys; only one
// answer is taken out.
TEST(TermProbe, LateAnswerIsTakenOutAndIgnored)
{
    Probed p;
    p.send("\x1b[2J");
    EXPECT_EQ(p.read("a", 0), "a");
    EXPECT_EQ(p.from.due(0), FromCaller::ANSWER_MS);
    // Silence gives no bytes but still decides: the phase becomes ANSI_BBS at the bound itself.
    EXPECT_EQ(p.settle(FromCaller::ANSWER_MS), "");
    EXPECT_EQ(p.probe.phase.load(), TermProbe::ANSI_BBS);
    // The start of the late answer is held, and the rest comes 10 ms later, before its time is up,
    // so the two parts are still removed as one.
    EXPECT_EQ(p.read("b\x1b[5;5", 3000), "b");
    EXPECT_EQ(p.read("Rc", 3010), "c");
    EXPECT_EQ(p.probe.phase.load(), TermProbe::ANSI_BBS);
    EXPECT_EQ(p.read("\x1b[5;5R", 4000), "\x1b[5;5R") << "a second one is keys";
    EXPECT_EQ(p.from.due(4000), FromCaller::NEVER);
}

// While the answer is awaited, a lone ESC waits for it; after, briefly.
TEST(TermProbe, EscapeHeldNoLongerThanTheBound)
{
    Probed p;
    p.send("\x1b[2J");
    EXPECT_EQ(p.read("", 0), "");
    EXPECT_EQ(p.read("\x1b", 500), "");
    // The deadline stays that of the answer, counted from 0, and is not 500 + LEAD_MS, because
    // this ESC may be the answer's first byte.
    EXPECT_EQ(p.from.due(500), FromCaller::ANSWER_MS);
    EXPECT_EQ(p.settle(FromCaller::ANSWER_MS), "\x1b");
    EXPECT_EQ(p.read("\x1b", 2000), "");
    // The late answer may still come, so ESC is held even now, but only for LEAD_MS from its own
    // arrival.
    EXPECT_EQ(p.from.due(2000), 2000 + FromCaller::LEAD_MS);
    EXPECT_EQ(p.settle(2000 + FromCaller::LEAD_MS), "\x1b");
}

// --charset auto: the question's character tells a UTF-8 terminal (one
// cell, two for a wide font) from one that paints each byte (three), both
// ways from the answer on; no answer, or a malformed one, is CP437.
struct CharsetCase {
    const char* name;
    CallerTerm term;
    std::string answer;  // empty: none
    bool utf8;
};
class CharsetAnswer : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetAnswer, ConvertsFromTheAnswerOn)
{
    const CharsetCase& c = GetParam();
    Probed p(Charset::detect, c.term);
    const std::string asked = p.send("\x1b[2J\xc9");
    EXPECT_NE(asked.find("\x1b[2;5H\x1b[2J\xe1\xba\xbf\x1b[23B\x1b[6n\x1b[2J\x1b[H"), std::string::npos)
        << "the character between the clear and the move down";
    EXPECT_EQ(asked.find("\x1b[1;23r") != std::string::npos, c.term != CallerTerm::ansi_bbs)
        << "a scroll region only where the window is wanted";
    EXPECT_EQ(asked.substr(asked.size() - 1), "\xc9") << "CP437 until the answer";
    p.read("", 0);
    EXPECT_EQ(p.read(c.answer + "\xc3\xa9", 10), c.utf8 ? "\x82" : "\xc3\xa9") << "the caller's e acute";
    p.settle(5000);
    EXPECT_EQ(p.send("\xc9\xcd\xbb"), c.utf8 ? "╔═╗" : "\xc9\xcd\xbb");
}

INSTANTIATE_TEST_SUITE_P(Cases, CharsetAnswer, ::testing::Values(
    CharsetCase{"Utf8BbsTerminal", CallerTerm::detect, "\x1b[23;2R", true},
    CharsetCase{"Cp437BbsTerminal", CallerTerm::detect, "\x1b[23;4R", false},
    CharsetCase{"Utf8Xterm", CallerTerm::detect, "\x1b[23;6R", true},
    CharsetCase{"Utf8XtermWideFont", CallerTerm::detect, "\x1b[25;7R", true},
    CharsetCase{"EightBitXterm", CallerTerm::detect, "\x1b[23;8R", false},
    CharsetCase{"NothingPainted", CallerTerm::detect, "\x1b[23;1R", false},
    CharsetCase{"Malformed", CallerTerm::detect, "\x1b[6R", false},
    CharsetCase{"NoAnswer", CallerTerm::detect, "", false},
    CharsetCase{"XtermAsTheSysopSays", CallerTerm::xterm, "\x1b[23;6R", true},
    CharsetCase{"BbsTerminalAsTheSysopSays", CallerTerm::ansi_bbs, "\x1b[24;2R", true}),
    [](const auto& info) { return std::string(info.param.name); });

// An answer that comes while the door is inside a sequence changes the
// charset only after it: the sequence's ESC, gone out as CP437's, is not
// sent again.
TEST(TermProbe, CharsetChangesBetweenSequences)
{
    Probed p(Charset::detect, CallerTerm::detect);
    p.send("\x1b[2J");
    EXPECT_EQ(p.send("\x1b"), "\x1b");
    p.read("\x1b[23;6R", 0);
    EXPECT_EQ(p.send("[0m\xc9"), "[0m╔");
}

// The kind of terminal is the sysop's where the sysop said it: only the
// charset comes from the answer.
TEST(TermProbe, CharsetAloneKeepsTheSysopsKind)
{
    Probed p(Charset::detect, CallerTerm::ansi_bbs);
    p.send("\x1b[2J");
    p.read("\x1b[2;6R", 0);
    EXPECT_EQ(p.probe.phase.load(), TermProbe::XTERM | TermProbe::UTF8);
    EXPECT_FALSE(p.to.xterm());
    EXPECT_EQ(p.send("\x1b[2J\x0c\xb3"), "\x1b[2J\x0c│") << "a BBS terminal's clears, in UTF-8";
}

// The window's scroll region: kept where the answer says the terminal took
// it (set again at each clear and after the door's own margins), and the
// whole screen given back at the end wherever it was sent.
struct RegionCase {
    const char* name;
    Charset cs;
    CallerTerm term;
    std::string answer;  // empty: none
    std::string after;   // what the door's clear and margins become
    std::string farewell;
};
class RegionAnswer : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionAnswer, KeptAndGivenBack)
{
    const RegionCase& c = GetParam();
    Probed p(c.cs, c.term);
    p.send("\x1b[2J");
    p.read("", 0);
    p.read(c.answer, 10);
    p.settle(5000);
    EXPECT_EQ(p.send("\x1b[2J\x1b[r"), c.after);
    uint8_t bye[ToCaller::FAREWELL_MAX];
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bye), p.to.farewell(bye)), c.farewell);
    EXPECT_EQ(p.send("\x1b[2J\x0c\xc9"), "\x1b[2J\x0c\xc9") << "after the farewell, every byte as it is";
    EXPECT_EQ(p.to.max_out(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegionAnswer, ::testing::Values(
    RegionCase{"BbsTerminalThatTookIt", AUTO, CallerTerm::detect, "\x1b[23;1R",
               "\x1b[2J\x1b[1;23r\x1b[r\x1b[1;23r", "\x1b[r"},
    RegionCase{"XtermThatTookIt", AUTO, CallerTerm::detect, "\x1b[23;5R",
               "\x1b[2J\x1b[H\x1b[1;23r\x1b[r\x1b[1;23r", "\x1b[r"},
    RegionCase{"XtermThatDidNot", AUTO, CallerTerm::detect, "\x1b[25;5R", "\x1b[2J\x1b[H\x1b[r", "\x1b[r"},
    RegionCase{"NoAnswer", AUTO, CallerTerm::detect, "", "\x1b[2J\x1b[r", "\x1b[r"},
    RegionCase{"XtermFoundByTheKindAlone", CP, CallerTerm::detect, "\x1b[2;1R",
               "\x1b" "7\x1b[1;23r\x1b" "8\x1b[2J\x1b[H\x1b[1;23r\x1b[r\x1b[1;23r", "\x1b[r"},
    RegionCase{"NeverForABbsTerminalFoundByTheKindAlone", CP, CallerTerm::detect, "\x1b[1;1R", "\x1b[2J\x1b[r", ""},
    RegionCase{"NeverWithoutAnAnswerToTheKindAlone", U8, CallerTerm::detect, "", "\x1b[2J\x1b[r", ""},
    RegionCase{"XtermAsTheSysopSays", Charset::detect, CallerTerm::xterm, "",
               "\x1b[2J\x1b[H\x1b[1;23r\x1b[r\x1b[1;23r", "\x1b[r"},
    RegionCase{"NeverForABbsTerminalAsTheSysopSays", Charset::detect, CallerTerm::ansi_bbs, "\x1b[23;2R",
               "\x1b[2J\x1b[r", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToCaller, NothingOwedWhereNoRegionWasSent)
{
    for (const CallerTerm term : {CallerTerm::ansi_bbs, CallerTerm::xterm, CallerTerm::detect}) {
        TermProbe probe;
        ToCaller to(Charset::utf8, term, &probe);
        through(to, {"hello\x1b[0m"});  // no clear yet
        uint8_t bye[ToCaller::FAREWELL_MAX];
        EXPECT_EQ(to.farewell(bye), 0u) << int(term);
    }
}

}  // namespace
