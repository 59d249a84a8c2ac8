// The DOS file services of the platform: text mode, binary mode, only
// files; and the code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/cp437.h"
#include "platform/dos.h"
#include "platform/sim/sim.h"
#include "tests/support/files.h"

namespace {

// What dos_fgets gives, line by line, into a buffer of N bytes.
template <int N>
std::vector<std::string> lines_of(DosFile* f)
{
    std::vector<std::string> got;
    char buf[N];
    while (dos_fgets(buf, N, f))
        got.push_back(buf);
    return got;
}

struct TextCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // what dos_fgets gives, line by line, into 8 bytes
};
class DosText : public ::testing::TestWithParam<TextCase> {};

TEST_P(DosText, LinesInTextMode)
{
    TempDir dir;
    const TextCase& c = GetParam();
    DosFile* f = dos_fopen(dir.write("T.TXT", c.bytes).c_str(), "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(lines_of<8>(f), c.lines);
    EXPECT_EQ(dos_feof(f), 1);
    EXPECT_EQ(dos_fclose(f), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DosText, ::testing::Values(
    TextCase{"crlf", "ab\r\ncd\r\n", {"ab\n", "cd\n"}},
    TextCase{"lf_and_mixed", "ab\ncd\r\nef", {"ab\n", "cd\n", "ef"}},
    TextCase{"lone_cr_dropped", "a\rb\n", {"ab\n"}},
    TextCase{"ctrl_z_ends_the_file", "ab\n\x1A" "cd\n", {"ab\n"}},
    TextCase{"long_line_in_pieces", "abcdefghij\n", {"abcdefg", "hij\n"}},
    TextCase{"empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DosFiles, BinaryModeKeepsEveryByteAndOnlyReadingIsOffered)
{
    TempDir dir;
    const std::string bytes("a\r\n\x1A\0z", 6);
    const std::string path = dir.write("B.BIN", bytes);
    DosFile* f = dos_fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[16];
    EXPECT_EQ(dos_fread(buf, sizeof buf, f), bytes.size());
    EXPECT_EQ(std::string(buf, bytes.size()), bytes);
    dos_fclose(f);
    EXPECT_EQ(dos_fopen(path.c_str(), "w"), nullptr);
    EXPECT_EQ(dos_fopen(path.c_str(), "r+"), nullptr);
    EXPECT_EQ(dos_fopen(dir.path().c_str(), "rb"), nullptr) << "a directory is not a file";
}

// What reading meets, and what the services then give: lines, the end
// or the error, and every file closed.
struct FaultCase {
    const char* name;
    SimFileFault fault;
    size_t at;
    std::vector<std::string> lines;  // what dos_fgets gives, into 16 bytes
    int eof, error;
};
class DosFault : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override { sim_reset(); }
    void TearDown() override { sim_reset(); }
};

TEST_P(DosFault, LinesThenTheEndOrTheError)
{
    TempDir dir;
    const FaultCase& c = GetParam();
    const std::string path = dir.write("T.TXT", "ab\r\ncdefgh\r\nij\r\n");
    sim_file_fault("t.txt", c.fault, c.at);
    DosFile* f = dos_fopen(path.c_str(), "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(lines_of<16>(f), c.lines);
    EXPECT_EQ(dos_feof(f), c.eof);
    EXPECT_EQ(dos_ferror(f), c.error);
    EXPECT_EQ(dos_fgetc(f), -1) << "nothing more once it ended";
    EXPECT_EQ(dos_fclose(f), 0);
    EXPECT_EQ(sim_files_open(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DosFault, ::testing::Values(
    FaultCase{"none", SimFileFault::NONE, 0, {"ab\n", "cdefgh\n", "ij\n"}, 1, 0},
    FaultCase{"reads_of_one_byte", SimFileFault::SHORT_READS, 1, {"ab\n", "cdefgh\n", "ij\n"}, 1, 0},
    FaultCase{"read_error_between_lines", SimFileFault::READ_ERROR, 4, {"ab\n"}, 0, 1},
    // As fgets: whatever the line held by then is not a line.
    FaultCase{"read_error_inside_a_line", SimFileFault::READ_ERROR, 7, {"ab\n"}, 0, 1},
    FaultCase{"read_error_at_once", SimFileFault::READ_ERROR, 0, {}, 0, 1},
    // A read that fails once, where another would go on: the file still
    // ends at the error.
    FaultCase{"one_read_error_between_lines", SimFileFault::READ_ERROR_ONCE, 4, {"ab\n"}, 0, 1},
    FaultCase{"one_read_error_inside_a_line", SimFileFault::READ_ERROR_ONCE, 7, {"ab\n"}, 0, 1},
    FaultCase{"cut_short_inside_a_line", SimFileFault::CUT_SHORT, 7, {"ab\n", "cde"}, 1, 0},
    FaultCase{"cut_short_to_nothing", SimFileFault::CUT_SHORT, 0, {}, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DosFiles, FaultsOfOpeningAndClosing)
{
    sim_reset();
    TempDir dir;
    const std::string path = dir.write("F.TXT", "x\n");
    sim_file_fault("F.TXT", SimFileFault::MISSING);
    EXPECT_EQ(dos_file_exists(path.c_str()), 0);
    EXPECT_EQ(dos_fopen(path.c_str(), "rt"), nullptr);
    sim_file_fault("F.TXT", SimFileFault::UNOPENABLE);
    EXPECT_EQ(dos_file_exists(path.c_str()), 1) << "there, but it does not open";
    EXPECT_EQ(dos_fopen(path.c_str(), "rt"), nullptr);
    sim_file_fault("F.TXT", SimFileFault::CLOSE_FAILS);
    DosFile* f = dos_fopen(path.c_str(), "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos_fgetc(f), 'x');
    EXPECT_EQ(dos_fclose(f), -1);
    EXPECT_EQ(sim_files_open(), 0) << "closed all the same";
    // A machine switched on again has no file open and no fault.
    ASSERT_NE(dos_fopen(path.c_str(), "rb"), nullptr);
    EXPECT_EQ(sim_files_open(), 1);
    sim_reset();
    EXPECT_EQ(sim_files_open(), 0);
    f = dos_fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos_fclose(f), 0);
}

// Binary reading across reads of any size, and one that fails half-way:
// what came before the error, and the error told.
TEST(DosFiles, BinaryReadsAcrossShortReadsAndAnError)
{
    sim_reset();
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 10000; i++)
        bytes += char(i * 7 % 256);
    const std::string path = dir.write("B.BIN", bytes);
    for (const size_t piece : {size_t(1), size_t(7), size_t(4095)}) {
        sim_file_fault("B.BIN", SimFileFault::SHORT_READS, piece);
        DosFile* f = dos_fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::string got(bytes.size() + 1, 0);
        EXPECT_EQ(dos_fread(got.data(), 4097, f), 4097u) << piece;
        EXPECT_EQ(dos_fgetc(f), static_cast<unsigned char>(bytes[4097])) << piece;
        EXPECT_EQ(dos_ungetc(static_cast<unsigned char>(bytes[4097]), f), static_cast<unsigned char>(bytes[4097]));
        EXPECT_EQ(dos_fread(got.data() + 4097, got.size(), f), bytes.size() - 4097) << piece;
        got.resize(bytes.size());
        EXPECT_EQ(got, bytes) << piece;
        EXPECT_EQ(dos_feof(f), 1);
        dos_fclose(f);
    }
    sim_file_fault("B.BIN", SimFileFault::READ_ERROR, 5000);
    DosFile* f = dos_fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string got(bytes.size(), 0);
    EXPECT_EQ(dos_fread(got.data(), got.size(), f), 5000u);
    EXPECT_EQ(got.substr(0, 5000), bytes.substr(0, 5000));
    EXPECT_EQ(dos_ferror(f), 1);
    EXPECT_EQ(dos_feof(f), 0);
    dos_fclose(f);
    // One read that fails: nothing after it, though the next would go on.
    sim_file_fault("B.BIN", SimFileFault::READ_ERROR_ONCE, 5000);
    f = dos_fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos_fread(got.data(), got.size(), f), 5000u);
    EXPECT_EQ(dos_fread(got.data(), got.size(), f), 0u) << "the file ended at the error";
    EXPECT_EQ(dos_fgetc(f), -1);
    EXPECT_EQ(dos_ferror(f), 1);
    dos_fclose(f);
    sim_reset();
}

// Reading what the file has read ahead gives what reading byte by byte
// gives: in text mode carriage returns dropped wherever the reads fall and
// the file ended at its Ctrl-Z, across short reads of the file system.
TEST(DosFiles, ReadAheadAsByteByByte)
{
    sim_reset();
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 9000; i++)
        bytes += i % 5 == 0 ? '\r' : i % 11 == 0 ? '\n' : char('A' + i % 26);
    bytes += "\r\r\x1a after the end";
    const std::string path = dir.write("T.TXT", bytes);
    std::string expected;
    for (const char c : bytes.substr(0, bytes.find('\x1a')))
        if (c != '\r')
            expected += c;
    for (const size_t piece : {size_t(1), size_t(3), size_t(4096)}) {
        for (const size_t chunk : {size_t(1), size_t(7), size_t(512), size_t(20000)}) {
            sim_file_fault("T.TXT", SimFileFault::SHORT_READS, piece);
            DosFile* f = dos_fopen(path.c_str(), "rt");
            ASSERT_NE(f, nullptr);
            std::string got, buf(chunk, 0);
            while (const size_t n = dos_fread_some(buf.data(), chunk, f))
                got.append(buf, 0, n);
            EXPECT_EQ(got, expected) << piece << " " << chunk;
            EXPECT_EQ(dos_feof(f), 1);
            dos_fclose(f);
            f = dos_fopen(path.c_str(), "rb");
            got.clear();
            while (const size_t n = dos_fread_some(buf.data(), chunk, f))
                got.append(buf, 0, n);
            EXPECT_EQ(got, bytes) << piece << " " << chunk;
            dos_fclose(f);
        }
    }
    sim_reset();
}

// Text mode's reads give what dos_fgetc gives, whatever size they are
// asked for: carriage returns at either end of a read, in runs, and the
// Ctrl-Z first, last or right after one.
TEST(DosFiles, TextReadsOfEverySizeAsByteByByte)
{
    sim_reset();
    TempDir dir;
    const std::string files[] = {
        std::string("\rAB\r\r\nC\rD\n\r"),
        std::string("\x1a" "AB"),
        std::string("AB\r\x1a" "CD\r"),
        std::string("\r\r\r\nX\r\n\x1a"),
        std::string("ABC\n"),
    };
    for (const std::string& bytes : files) {
        const std::string path = dir.write("T.TXT", bytes);
        std::string expected;
        DosFile* f = dos_fopen(path.c_str(), "rt");
        ASSERT_NE(f, nullptr);
        for (int c; (c = dos_fgetc(f)) >= 0;)
            expected += char(c);
        dos_fclose(f);
        for (size_t chunk = 1; chunk <= bytes.size() + 1; chunk++) {
            f = dos_fopen(path.c_str(), "rt");
            ASSERT_NE(f, nullptr);
            std::string got, buf(chunk, 0);
            while (const size_t n = dos_fread_some(buf.data(), chunk, f))
                got.append(buf, 0, n);
            EXPECT_EQ(got, expected) << chunk;
            EXPECT_EQ(dos_feof(f), 1) << chunk;
            dos_fclose(f);
        }
    }
    sim_reset();
}

char32_t decode_utf8(const char* s, int n)
{
    if (n == 1)
        return char32_t(static_cast<unsigned char>(s[0]));
    char32_t u = static_cast<unsigned char>(s[0]) & (n == 2 ? 0x1F : 0x0F);
    for (int i = 1; i < n; i++)
        u = (u << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return u;
}

// Every byte goes out as UTF-8 and comes back as itself: ASCII as it is
// (control codes stay control codes), the rest as the code page's glyph.
TEST(Cp437, RoundTripOfEveryByte)
{
    for (int b = 0; b < 256; b++) {
        char utf8[4];
        const int n = cp437_to_utf8(static_cast<unsigned char>(b), utf8);
        ASSERT_TRUE(n >= 1 && n <= 3) << "byte " << b;
        const char32_t u = decode_utf8(utf8, n);
        EXPECT_EQ(u, b < 0x80 ? char32_t(b) : cp437_unicode[b]) << "byte " << b;
        EXPECT_EQ(cp437_from_unicode(u), b) << "byte " << b;
    }
    EXPECT_EQ(cp437_from_unicode(U'\u20AC'), '?') << "the euro sign has no byte";
    EXPECT_EQ(cp437_from_unicode(U'\u2591'), 0xB0);
    EXPECT_EQ(cp437_from_unicode(U'\u00E9'), 0x82);
}

// Text that must not act on a terminal: every control code as its glyph,
// NUL as a space, everything else as the code page shows it.
TEST(Cp437, GlyphsForEveryByte)
{
    for (int b = 0; b < 256; b++) {
        char utf8[4];
        const int n = cp437_glyph_to_utf8(static_cast<unsigned char>(b), utf8);
        ASSERT_TRUE(n >= 1 && n <= 3) << "byte " << b;
        const char32_t u = decode_utf8(utf8, n);
        EXPECT_EQ(u, b >= 0x20 && b < 0x7F ? char32_t(b) : cp437_unicode[b]) << "byte " << b;
        EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "byte " << b << " is a control";
    }
}

// What a console gives as UTF-8 comes back in the code page, whole lines
// of it; what the code page has not got, or a sequence cut short, is '?'.
TEST(Cp437, FromUtf8)
{
    std::string all, want;
    for (int b = 0; b < 256; b++) {
        char utf8[4];
        all.append(utf8, size_t(cp437_to_utf8(static_cast<unsigned char>(b), utf8)));
        want += char(b);
    }
    std::string got(all.size(), 0);
    got.resize(cp437_from_utf8(all.data(), all.size(), got.data()));
    EXPECT_EQ(got, want);
    // A euro sign, then the first byte of two; a sequence cut short keeps
    // the byte that cut it; a stray continuation and overlong forms are no
    // characters.
    const struct {
        std::string in, out;
    } odd[] = {{"\xe2\x82\xac=\xc3", "?=?"}, {"\xc3" "A", "?A"}, {"\xa0", "?"}, {"\xc0\xaf", "??"},
               {"\xe0\x80\xaf", "?"}};
    for (const auto& c : odd) {
        got.assign(c.in.size(), 0);
        got.resize(cp437_from_utf8(c.in.data(), c.in.size(), got.data()));
        EXPECT_EQ(got, c.out) << c.in;
    }
}

}  // namespace
