// The DOS file services of the platform: text mode, binary mode, only
// files; and the code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/cp437.h"
#include "platform/dos.h"
#include "tests/support/files.h"

namespace {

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
    std::vector<std::string> got;
    char buf[8];
    while (dos_fgets(buf, sizeof buf, f))
        got.push_back(buf);
    EXPECT_EQ(got, c.lines);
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
