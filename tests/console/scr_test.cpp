// Screen primitives on the simulated PC.
#include <cstring>

#include "tests/support/sim_fixture.h"

namespace {

// Checks the screen primitives against the simulated PC: its text memory, cursor, key queue, video
// mode and port log. Text memory holds a character byte and an attribute byte for each cell, so a
// row is 160 bytes, a screen 4000, and cell (r, c) starts at (r - 1) * 160 + (c - 1) * 2. Tables
// cover cursor movement and the choice of video mode. The CGA tests clear the port log after
// scr_init and then read the order of port accesses and interrupt switches from it, while the
// monochrome test expects that log to stay empty.
class Screen : public SimTest {};

struct PutcCase {
    const char* name;
    int row, col, ch;
    int want_row, want_col;
};

class ScreenPutc : public SimTest, public ::testing::WithParamInterface<PutcCase> {};

TEST_P(ScreenPutc, MovesTheCursor)
{
    const PutcCase& c = GetParam();
    scr_set_cursor(int16_t(c.row), int16_t(c.col));
    // The character comes back unchanged, also for the control codes that merely move the cursor.
    EXPECT_EQ(scr_putc(int16_t(c.ch)), c.ch);
    int row, col;
    sim_cursor(&row, &col);
    EXPECT_EQ(row, c.want_row);
    EXPECT_EQ(col, c.want_col);
}

// Backspace at column 1 goes to column 80 of the row above, but stays put at (1, 1). Line feed
// keeps its column, unlike in the ANSI emulator, and on row 23 the cursor does not move. A glyph
// at (23, 80) wraps and scrolls in one step, ending at (23, 1).
INSTANTIATE_TEST_SUITE_P(Cases, ScreenPutc,
    ::testing::Values(
        PutcCase{"backspace_home_stays", 1, 1, 8, 1, 1},
        PutcCase{"backspace_wraps_up", 5, 1, 8, 4, 80},
        PutcCase{"backspace_left", 5, 10, 8, 5, 9},
        PutcCase{"line_feed_keeps_column", 5, 7, 10, 6, 7},
        PutcCase{"line_feed_row_23_stays", 23, 7, 10, 23, 7},
        PutcCase{"carriage_return", 9, 50, 13, 9, 1},
        PutcCase{"bell_is_a_glyph", 3, 3, 7, 3, 4},
        PutcCase{"escape_is_a_glyph", 3, 3, 27, 3, 4},
        PutcCase{"column_80_wraps", 4, 80, 'x', 5, 1},
        PutcCase{"last_cell_scrolls", 23, 80, 'x', 23, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, LastCellIsPaintedThenScrolledUp)
{
    scr_set_cursor(23, 80);
    screen.fg_color = 14;
    screen.bg_color = 1;
    scr_putc('Z');
    // Z was painted at (23, 80) in 1 * 16 + 14 = 0x1E, and the scroll then carried character and
    // attribute up to row 22.
    EXPECT_EQ(sim_char(22, 80), 'Z');
    EXPECT_EQ(sim_attr(22, 80), 0x1E);
    for (int c = 1; c <= 80; c++) {
        EXPECT_EQ(sim_char(23, c), ' ');
        EXPECT_EQ(sim_attr(23, c), 7) << "the new line ignores the current colours";
    }
}

TEST_F(Screen, BackspaceNeverErases)
{
    scr_set_cursor(5, 5);
    scr_putc('A');
    scr_putc(8);
    EXPECT_EQ(sim_char(5, 5), 'A');
}

TEST_F(Screen, ControlGlyphsArePainted)
{
    scr_set_cursor(1, 1);
    scr_putc(7);
    scr_putc(27);
    EXPECT_EQ(sim_char(1, 1), 7);
    EXPECT_EQ(sim_char(1, 2), 27);
}

// Each row gets its own pattern so that a wrong copy order shows.
void number_rows()
{
    // The letter shifts by one per row and per column, and the attribute is the row number: (1, 1)
    // holds C with 1 and (2, 1) holds D with 2.
    for (int r = 1; r <= 25; r++)
        for (int c = 1; c <= 80; c++)
            scr_put_cell(int16_t(r), int16_t(c), int16_t('A' + (r + c) % 26), int16_t(r));
}

TEST_F(Screen, OverlappingMovesReproduceTheSource)
{
    number_rows();
    uint8_t before[4000];
    memcpy(before, sim_text(), 4000);
    // Source and destination overlap here and in the two moves below. Moving up must copy the top
    // row first, or rows still to be read would be overwritten; moving down needs the bottom row
    // first.
    scr_move(2, 1, 23, 80, 1, 1);  // up
    for (int r = 1; r <= 22; r++)
        EXPECT_EQ(0, memcmp(sim_text() + (r - 1) * 160, before + r * 160, 160)) << "row " << r;

    // Puts the pattern back, since the move above changed it and before still describes the
    // untouched screen.
    number_rows();
    scr_move(1, 1, 22, 80, 2, 1);  // down
    for (int r = 2; r <= 23; r++)
        EXPECT_EQ(0, memcmp(sim_text() + (r - 1) * 160, before + (r - 2) * 160, 160)) << "row " << r;
    EXPECT_EQ(0, memcmp(sim_text(), before, 160)) << "cells outside the destination keep theirs";

    number_rows();
    // Columns 10 to 20 are 11 cells, or 22 bytes, and go to columns 12 to 22. Columns 12 to 20
    // belong to both source and destination, so the order matters within a row too.
    scr_move(3, 10, 5, 20, 3, 12);  // right along the same rows
    for (int r = 3; r <= 5; r++)
        EXPECT_EQ(0, memcmp(sim_text() + (r - 1) * 160 + 11 * 2, before + (r - 1) * 160 + 9 * 2, 22));
}

TEST_F(Screen, PutStringKeepsAttributesAndCursor)
{
    scr_fill(10, 1, 10, 80, ' ', 0x4E);
    scr_set_cursor(3, 3);
    scr_put_string(10, 5, "hello");
    EXPECT_EQ(sim_row_text(10).substr(4, 5), "hello");
    for (int c = 5; c < 10; c++)
        EXPECT_EQ(sim_attr(10, c), 0x4E);
    int row, col;
    sim_cursor(&row, &col);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 3);
}

TEST_F(Screen, SaveAndRestoreTheWholeScreen)
{
    number_rows();
    // The 16 spare bytes are filled with 0xEE, and the first of them shows whether the save wrote
    // past 25 * 80 * 2 = 4000 bytes.
    uint8_t saved[4000 + 16];
    memset(saved, 0xEE, sizeof saved);
    scr_save(1, 1, 25, 80, saved);
    EXPECT_EQ(0, memcmp(saved, sim_text(), 4000));
    EXPECT_EQ(saved[4000], 0xEE) << "exactly 4000 bytes";
    // Changes all the cells, so a restore that did nothing could not pass the comparison.
    scr_fill(1, 1, 25, 80, 'x', 0x12);
    scr_restore(1, 1, 25, 80, saved);
    EXPECT_EQ(0, memcmp(saved, sim_text(), 4000));
}

TEST_F(Screen, SaveOfARectangleIsRowByRow)
{
    scr_put_cell(4, 10, 'a', 1);
    scr_put_cell(4, 11, 'b', 2);
    scr_put_cell(5, 10, 'c', 3);
    scr_put_cell(5, 11, 'd', 4);
    uint8_t buf[8];
    scr_save(4, 10, 5, 11, buf);
    const uint8_t want[8] = {'a', 1, 'b', 2, 'c', 3, 'd', 4};
    EXPECT_EQ(0, memcmp(buf, want, 8));
}

TEST_F(Screen, KeysAsCodes)
{
    // A key word has the scan code in its high byte and the character in its low byte. A character
    // is returned as it is, 0x61 = 97; where the low byte is 0 the result is 256 plus the scan
    // code: 0x3B gives 256 + 59 = 315 and 0x20 gives 288.
    sim_push_key(0x1E61);  // a
    sim_push_key(0x3B00);  // F1
    sim_push_key(0x2000);  // Alt-D
    EXPECT_EQ(scr_key_ready(), 1);
    EXPECT_EQ(scr_key_ready(), 1) << "peeking leaves the key";
    EXPECT_EQ(scr_get_key(), 97);
    EXPECT_EQ(scr_get_key(), 315);
    EXPECT_EQ(scr_get_key(), 288);
    EXPECT_EQ(scr_key_ready(), 0);
}

TEST_F(Screen, HideAndShowGiveBackTheFirstShape)
{
    uint8_t start, end;
    sim_cursor_shape(&start, &end);
    for (int i = 0; i < 3; i++) {
        scr_hide_cursor();
        EXPECT_TRUE(sim_cursor_hidden());
        // A second hide in a row must not save the hidden shape as the one to return to; a single
        // show still has to bring back the first shape.
        scr_hide_cursor();
        scr_show_cursor();
        uint8_t s, e;
        sim_cursor_shape(&s, &e);
        EXPECT_EQ(s, start);
        EXPECT_EQ(e, end);
    }
}

struct InitCase {
    const char* name;
    SimAdapter adapter;
    uint8_t mode;
    uint8_t want_mode;
    // How many times the mode was set: 0 where the current mode is kept.
    int want_sets;
    int16_t want_snow_free;
    uint16_t want_segment;
};

class ScreenInit : public SimTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(ScreenInit, ChoosesModeBufferAndTiming)
{
    const InitCase& c = GetParam();
    sim_set_adapter(c.adapter, c.mode);
    scr_init();
    EXPECT_EQ(sim_video_mode(), c.want_mode);
    EXPECT_EQ(sim_mode_sets(), c.want_sets);
    EXPECT_EQ(screen.snow_free, c.want_snow_free);
    EXPECT_EQ(screen.video_segment, c.want_segment);
}

// Modes 2, 3 and 7 are kept; 1, 4 and 0x12 are replaced by mode 3 with a single set. The adapter,
// not the mode, picks the buffer: VGA in mode 7 keeps 0xB800, and the monochrome adapter gets
// 0xB000. The CGA is the one that is not snow-free.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenInit,
    ::testing::Values(
        InitCase{"vga_mode3", SimAdapter::VGA, 3, 3, 0, 1, 0xB800},
        InitCase{"vga_mode2", SimAdapter::VGA, 2, 2, 0, 1, 0xB800},
        InitCase{"vga_40_columns", SimAdapter::VGA, 1, 3, 1, 1, 0xB800},
        InitCase{"vga_graphics", SimAdapter::VGA, 0x12, 3, 1, 1, 0xB800},
        InitCase{"vga_mode7_stays_colour_buffer", SimAdapter::VGA, 7, 7, 0, 1, 0xB800},
        InitCase{"cga_mode3", SimAdapter::CGA, 3, 3, 0, 0, 0xB800},
        InitCase{"cga_graphics", SimAdapter::CGA, 4, 3, 1, 0, 0xB800},
        InitCase{"mono_mode7", SimAdapter::MONO, 7, 7, 0, 1, 0xB000}),
    [](const auto& info) { return std::string(info.param.name); });

// The CGA's port traffic: one blank around each bulk copy, a retrace wait
// with interrupts off around every single-cell write.
class CgaTiming : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        sim_set_adapter(SimAdapter::CGA, 3);
        scr_init();
        // Drops what the set-up itself logged, so the tests count just their own accesses.
        sim_clear_port_log();
    }
    int mode_writes(uint8_t value)
    {
        int n = 0;
        for (const PortAccess& a : sim_port_log())
            n += a.out && a.addr == 0x3D8 && a.value == value;
        return n;
    }
};

TEST_F(CgaTiming, BulkOperationsBlankOnce)
{
    uint8_t buf[4000];
    scr_fill(1, 1, 25, 80, ' ', 7);
    scr_save(1, 1, 25, 80, buf);
    scr_restore(1, 1, 25, 80, buf);
    scr_move(2, 1, 23, 80, 1, 1);
    // Fill, save, restore and move make four bulk operations, hence four blanks and four returns
    // of the picture, however many cells they touch.
    EXPECT_EQ(mode_writes(0x25), 4);
    EXPECT_EQ(mode_writes(0x29), 4) << "the BIOS's mode byte turns the signal back on";
    // Each blank waits for vertical retrace first.
    const auto& log = sim_port_log();
    for (size_t i = 0; i < log.size(); i++) {
        if (log[i].out && log[i].value == 0x25) {
            ASSERT_GT(i, 0u);
            // The access right before the blank must be a read of the status port with bit 3,
            // vertical retrace, set.
            EXPECT_EQ(log[i - 1].addr, 0x3DA);
            EXPECT_TRUE(log[i - 1].value & 0x08);
        }
    }
}

TEST_F(CgaTiming, CellWritesWaitForRetraceWithInterruptsOff)
{
    scr_put_cell(1, 1, 'A', 0x1F);
    const auto& log = sim_port_log();
    // The shortest correct log has four entries: interrupts off, a status read with bit 0 clear,
    // one with it set, and interrupts on.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log.front(), (PortAccess{true, SIM_CPU, 0})) << "interrupts off before the first status read";
    EXPECT_EQ(log.back(), (PortAccess{true, SIM_CPU, 1})) << "and on again after the write";
    for (size_t i = 1; i + 1 < log.size(); i++)
        EXPECT_EQ(log[i].addr, 0x3DA);
    // Seeing bit 0 clear first and set last proves that the write waited for a fresh retrace; one
    // already under way might end before the write.
    EXPECT_FALSE(log[1].value & 0x01) << "waited while bit 0 was set";
    EXPECT_TRUE(log[log.size() - 2].value & 0x01) << "written at the start of a retrace";
    EXPECT_EQ(sim_char(1, 1), 'A');
    EXPECT_EQ(sim_attr(1, 1), 0x1F);
    EXPECT_EQ(mode_writes(0x25), 0) << "no blank for one cell";

    sim_clear_port_log();
    scr_put_string(2, 1, "abc");
    int windows = 0;
    // Counts the entries that switch interrupts off. There must be one per character, so
    // interrupts are let in between the characters of a string.
    for (const PortAccess& a : sim_port_log())
        windows += a.addr == SIM_CPU && a.value == 0;
    EXPECT_EQ(windows, 3) << "one retrace wait for each character";
    EXPECT_EQ(sim_row_text(2).substr(0, 3), "abc");
}

// A painted character goes through the same timing, in the middle of a
// row and in its last column, where the cursor goes on to the next row.
TEST_F(CgaTiming, PaintedCharactersWaitForRetrace)
{
    struct Case {
        int col, want_row, want_col;
    };
    // Column 80 also moves the cursor to the next row, and that must not open a second window.
    for (const Case c : {Case{5, 3, 6}, Case{80, 4, 1}}) {
        scr_set_cursor(3, int16_t(c.col));
        sim_clear_port_log();
        scr_putc('x');
        int windows = 0;
        for (const PortAccess& a : sim_port_log())
            windows += a.addr == SIM_CPU && a.value == 0;
        EXPECT_EQ(windows, 1) << c.col;
        EXPECT_EQ(sim_char(3, c.col), 'x') << c.col;
        int row, col;
        sim_cursor(&row, &col);
        EXPECT_EQ(row, c.want_row) << c.col;
        EXPECT_EQ(col, c.want_col) << c.col;
    }
}

TEST_F(Screen, MonochromeNeedsNoTiming)
{
    sim_set_adapter(SimAdapter::MONO, 7);
    scr_init();
    sim_clear_port_log();
    scr_fill(1, 1, 25, 80, 'm', 7);
    scr_put_cell(1, 1, 'x', 7);
    // The log records interrupt switches as well as ports, so an empty one proves that neither was
    // touched.
    EXPECT_TRUE(sim_port_log().empty());
    EXPECT_EQ(sim_text(0xB000)[0], 'x');
    // Index 2 is the character of the second cell; index 1 is the attribute of the first.
    EXPECT_EQ(sim_text(0xB000)[2], 'm');
}

}  // namespace
