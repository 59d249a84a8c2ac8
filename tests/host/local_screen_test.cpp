// What both real hosts share of the local screen (platform/real_hosts): when the
// screen is taken over, which cells a paint sends, and the console's typed
// line as the door keeps it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/real_hosts/console_line.h"
#include "platform/real_hosts/local.h"
#include "platform/real_hosts/local_screen.h"

namespace {

uint8_t* colour() { return real_hosts::local_text(0xB800); }

void blank_all()
{
    for (int i = 0; i < real_hosts::TEXT_CELLS * 2; i += 2) {
        colour()[i] = real_hosts::BLANK_CHAR;
        colour()[i + 1] = real_hosts::BLANK_ATTR;
        real_hosts::local_text(0xB000)[i] = real_hosts::BLANK_CHAR;
        real_hosts::local_text(0xB000)[i + 1] = real_hosts::BLANK_ATTR;
    }
}

// Only a cell of the colour buffer other than a light-grey space is a
// screen write.
TEST(LocalScreen, WrittenAtTheFirstCellThatIsNotBlank)
{
    blank_all();
    EXPECT_FALSE(real_hosts::local_written());
    const struct {
        const char* name;
        uint16_t segment;
        int offset;
        uint8_t value;
        bool written;
    } cases[] = {
        {"a letter in the last cell", 0xB800, 3998, 'A', true},
        {"a blank in another colour", 0xB800, 1, 0x17, true},
        {"NUL, which also shows as blank", 0xB800, 80, 0, true},
        {"the monochrome buffer", 0xB000, 0, 'A', false},
    };
    for (const auto& c : cases) {
        blank_all();
        real_hosts::local_text(c.segment)[c.offset] = c.value;
        EXPECT_EQ(real_hosts::local_written(), c.written) << c.name;
    }
    blank_all();
}

// Cells are found in order, the attribute counts as much as the character,
// and `end` bounds the search.
TEST(LocalScreen, PaintFindsTheChangedCells)
{
    blank_all();
    real_hosts::ShownCells shown;
    EXPECT_FALSE(shown.valid());
    EXPECT_EQ(shown.next_changed(5, 10), 5) << "nothing shown yet: every cell";
    shown.painted();
    EXPECT_TRUE(shown.valid());
    EXPECT_EQ(shown.next_changed(0, real_hosts::TEXT_CELLS), real_hosts::TEXT_CELLS);

    colour()[2 * 100] = 'x';
    colour()[2 * 1999 + 1] = 0x4F;
    EXPECT_EQ(shown.next_changed(0, real_hosts::TEXT_CELLS), 100);
    EXPECT_EQ(shown.next_changed(101, real_hosts::TEXT_CELLS), 1999);
    EXPECT_EQ(shown.next_changed(0, 100), 100) << "the end is not searched";
    shown.painted();
    EXPECT_EQ(shown.next_changed(0, real_hosts::TEXT_CELLS), real_hosts::TEXT_CELLS);
    shown.forget();
    EXPECT_EQ(shown.next_changed(0, real_hosts::TEXT_CELLS), 0);
    blank_all();
}

// A line in CP437 without its LF: the CR before the end goes, the rest is
// cut to the buffer; one in UTF-8 is decoded first.
TEST(ConsoleLine, KeptAsTheDoorReadsIt)
{
    const struct {
        std::string in;
        bool utf8;
        size_t size;
        std::string want;
    } cases[] = {
        {"Jane Caller\r", false, 81, "Jane Caller"},
        {"two CRs\r\r", false, 81, "two CRs\r"},
        {"cut to fit", false, 4, "cut"},
        {"", false, 81, ""},
        {"\xc3\xa9t\xc3\xa9\r", true, 81, "\x82t\x82"},
        {"\xe2\x82\xac and \xc3", true, 81, "? and ?"},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", true, 3, "\x82\x82"},
    };
    for (const auto& c : cases) {
        char buf[81];
        memset(buf, '#', sizeof buf);
        const char* got = c.utf8 ? real_hosts::console_line_utf8(c.in, buf, c.size) : real_hosts::console_line_keep(c.in, buf, c.size);
        EXPECT_EQ(got, buf);
        EXPECT_EQ(std::string(buf), c.want) << c.in;
    }
}

}  // namespace
