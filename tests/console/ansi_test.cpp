// The local ANSI emulator: byte streams in, cursor, cells and colours out.
#include <random>
#include <string>

#include "tests/support/sim_fixture.h"

namespace {

// Drives the local ANSI emulator one byte at a time through feed or ansi_local_putc and checks
// what it leaves in the simulated text buffer, the cursor, the screen's colours and ansi_state.
// The Ansi fixture starts its cases from a blank grey-on-black screen with the cursor at (1, 1),
// and two tables cover cursor movement and painting. Single tests take on clearing, scrolling, the
// bell, the repair of status rows 24 and 25, and the parser's stored state. The last two run
// through the byte values in chosen parser states and then a long random stream, since parser
// state carries over from one byte to the next.
void feed(const std::string& s)
{
    // The unsigned type keeps bytes from 0x80 up at 128 to 255; through a signed char they would
    // reach the emulator as negative numbers.
    for (unsigned char c : s)
        ansi_local_putc(c);
}

struct Cursor {
    int row, col;
};
Cursor cursor()
{
    Cursor c;
    sim_cursor(&c.row, &c.col);
    return c;
}

class Ansi : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // Fills all 25 rows, so the two status rows below the 23-row window start blank as well.
        // Attribute 7 is grey on black.
        scr_fill(1, 1, 25, 80, ' ', 7);
        scr_set_cursor(1, 1);
    }
};

// Cursor placement: start at (row, col), feed, expect the cursor there.
struct MoveCase {
    const char* name;
    int row, col;
    const char* input;
    // Where the cursor must end, counted from 1, after the whole input has been fed.
    int want_row, want_col;
};

class AnsiMove : public Ansi, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(AnsiMove, PlacesTheCursor)
{
    const MoveCase& c = GetParam();
    scr_set_cursor(int16_t(c.row), int16_t(c.col));
    feed(c.input);
    EXPECT_EQ(cursor().row, c.want_row);
    EXPECT_EQ(cursor().col, c.want_col);
    // A length of 0 means no sequence is half read. Without this check a final byte that moved the
    // cursor but left the parser collecting would pass here and swallow later text.
    EXPECT_EQ(ansi_state.esc_len, 0) << "the parser is idle again";
}

// Rows clamp to 1..23 and columns to 1..80, so 30;100 lands on (23, 80). Parameters wrap to 16
// bits: 40000 becomes -25536, which counts as 1 in a placement and takes a move down from row 10
// to row 1. Tab stops lie at columns 1, 9, 17 and so on; from 75 the next would be 81, so the
// cursor goes to column 1 of the next row. With several parameters a move uses the first: 2;7A
// from row 10 gives row 8.
INSTANTIATE_TEST_SUITE_P(Cases, AnsiMove,
    ::testing::Values(
        MoveCase{"cup_row_col", 1, 1, "\x1b[10;20H", 10, 20},
        MoveCase{"cup_clamped", 1, 1, "\x1b[30;100H", 23, 80},
        MoveCase{"cup_row_only", 9, 9, "\x1b[5H", 5, 1},
        MoveCase{"cup_home", 9, 9, "\x1b[H", 1, 1},
        MoveCase{"f_home", 9, 9, "\x1b[F", 1, 1},
        MoveCase{"f_row_col", 1, 1, "\x1b[7;8F", 7, 8},
        MoveCase{"cup_semicolon_no_column", 9, 9, "\x1b[5;H", 9, 9},
        MoveCase{"cup_zero_is_one", 9, 9, "\x1b[0;0H", 1, 1},
        MoveCase{"cup_wrapped_negative_is_one", 9, 9, "\x1b[40000;40000H", 1, 1},
        MoveCase{"cup_third_parameter_ignored", 1, 1, "\x1b[2;3;4H", 2, 3},
        MoveCase{"up_bare", 5, 5, "\x1b[A", 4, 5},
        MoveCase{"up_bare_stops_at_top", 1, 5, "\x1b[A", 1, 5},
        MoveCase{"down_bare_stops_at_23", 23, 5, "\x1b[B", 23, 5},
        MoveCase{"right_bare_stops_at_80", 5, 80, "\x1b[C", 5, 80},
        MoveCase{"left_bare_stops_at_1", 5, 1, "\x1b[D", 5, 1},
        MoveCase{"up_3_from_row_2", 2, 5, "\x1b[3A", 1, 5},
        MoveCase{"left_255", 5, 40, "\x1b[255D", 5, 1},
        MoveCase{"down_5_from_21", 21, 5, "\x1b[5B", 23, 5},
        MoveCase{"right_0_stays", 5, 5, "\x1b[0C", 5, 5},
        MoveCase{"right_10", 5, 5, "\x1b[10C", 5, 15},
        MoveCase{"only_first_parameter_moves", 10, 10, "\x1b[2;7A", 8, 10},
        MoveCase{"down_wrapped_negative_stays_in_window", 10, 10, "\x1b[40000B", 1, 10},
        MoveCase{"restore_before_save_is_home", 9, 9, "\x1b[u", 1, 1},
        MoveCase{"save_text_restore", 4, 6, "\x1b[sabc\x1b[u", 4, 6},
        MoveCase{"report_6_restores", 4, 6, "\x1b[s\x1b[10;10H\x1b[6n", 4, 6},
        MoveCase{"report_5_does_nothing", 4, 6, "\x1b[5n", 4, 6},
        MoveCase{"cr_after_bracket_swallowed", 5, 9, "\x1b[\r", 5, 9},
        MoveCase{"tab_from_1", 5, 1, "\t", 5, 9},
        MoveCase{"tab_from_9", 5, 9, "\t", 5, 17},
        MoveCase{"tab_from_75_wraps", 5, 75, "\t", 6, 1},
        MoveCase{"line_feed_returns", 5, 9, "\n", 6, 1},
        MoveCase{"line_feed_at_23_scrolls", 23, 9, "\n", 23, 1},
        MoveCase{"backspace", 5, 9, "\b", 5, 8},
        MoveCase{"delete_like_backspace", 5, 1, "\x7f", 4, 80},
        MoveCase{"carriage_return", 5, 9, "\r", 5, 1},
        MoveCase{"form_feed_homes", 5, 9, "\f", 1, 1},
        MoveCase{"clear_homes", 5, 9, "\x1b[2J", 1, 1},
        MoveCase{"clear_other_n_stays", 5, 9, "\x1b[1J", 5, 9}),
    [](const auto& info) { return std::string(info.param.name); });

// What reaches the screen: text and attributes of one row after the input.
struct PaintCase {
    const char* name;
    const char* input;
    int row;
    const char* want_text;  // the row's first characters
    // Taken from column 1, which may have been painted before a later colour change. In
    // esc_esc_bracket the first ESC is painted with 7, and the sequence after it then raises the
    // foreground to 15.
    uint8_t want_attr;      // the attribute of the row's first cell
    // The current colours once the input is done, not those of a cell. Blink is carried as bit 3
    // of the background, so blue with blink is 1 + 8 = 9.
    int16_t want_fg, want_bg;
};

class AnsiPaint : public Ansi, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(AnsiPaint, PaintsTheRow)
{
    const PaintCase& c = GetParam();
    feed(c.input);
    // Compares as many characters as want_text has. A trailing blank in the expected text, as in
    // "A ", therefore also proves that nothing was painted after the A.
    EXPECT_EQ(sim_row_text(c.row).substr(0, strlen(c.want_text)), c.want_text);
    EXPECT_EQ(sim_attr(c.row, 1), c.want_attr);
    EXPECT_EQ(screen.fg_color, c.want_fg);
    EXPECT_EQ(screen.bg_color, c.want_bg);
}

// An attribute is background * 16 + foreground: yellow on blue is 1 * 16 + 14 = 0x1E, and blink
// adds 0x80 to make 0x9E. A bare m leaves the colours alone, while an empty parameter after a
// semicolon resets them. ESC [ with 252 zeros still completes at its m; one zero more abandons the
// sequence, so the m is painted in the old green. Literals are split after an escape where a hex
// digit follows, because "\x1bA" would be read as one escape.
INSTANTIATE_TEST_SUITE_P(Cases, AnsiPaint,
    ::testing::Values(
        PaintCase{"plain_text", "hi", 1, "hi ", 7, 7, 0},
        PaintCase{"yellow_on_blue", "\x1b[0;1;33;44mX", 1, "X", 0x1E, 14, 1},
        PaintCase{"then_blink", "\x1b[0;1;33;44m\x1b[5mX", 1, "X", 0x9E, 14, 9},
        PaintCase{"colour_keeps_bright", "\x1b[1m\x1b[37mX", 1, "X", 0x0F, 15, 0},
        PaintCase{"red_then_grey", "\x1b[31m\x1b[37mX", 1, "X", 0x07, 7, 0},
        PaintCase{"red_background_then_grey", "\x1b[41m\x1b[47mX", 1, "X", 0x77, 7, 7},
        PaintCase{"empty_parameter_is_reset", "\x1b[31m\x1b[1;mX", 1, "X", 0x07, 7, 0},
        PaintCase{"underline_reverse_ignored", "\x1b[32m\x1b[4m\x1b[7mX", 1, "X", 0x02, 2, 0},
        PaintCase{"bare_m_changes_nothing", "\x1b[32m\x1b[mX", 1, "X", 0x02, 2, 0},
        PaintCase{"red_on_blue", "\x1b[31;44mX", 1, "X", 0x14, 4, 1},
        PaintCase{"252_zeros_reset",
                  "\x1b[32m\x1b[" "000000000000000000000000000000000000000000000000000000000000000000000000"
                  "000000000000000000000000000000000000000000000000000000000000000000000000"
                  "000000000000000000000000000000000000000000000000000000000000000000000000"
                  "000000000000000000000000000000000000m" "X", 1, "X", 0x07, 7, 0},
        PaintCase{"253_zeros_abandoned",
                  "\x1b[32m\x1b[" "000000000000000000000000000000000000000000000000000000000000000000000000"
                  "000000000000000000000000000000000000000000000000000000000000000000000000"
                  "000000000000000000000000000000000000000000000000000000000000000000000000"
                  "0000000000000000000000000000000000000m", 1, "m", 0x02, 2, 0},
        PaintCase{"esc_x_paints_both", "\x1b" "x", 1, "\x1bx", 7, 7, 0},
        PaintCase{"esc_esc_bracket", "\x1b\x1b[1mA", 1, "\x1b" "A", 7, 15, 0},
        PaintCase{"esc_bell_paints_bell_glyph", "\x1b\x07", 1, "\x1b\x07", 7, 7, 0},
        PaintCase{"esc_line_feed_keeps_column", "\x1b\nA", 2, " A", 7, 7, 0},
        PaintCase{"semicolon_first_dropped", "\x1b[;5H", 1, "5H", 7, 7, 0},
        PaintCase{"unknown_final_swallowed", "\x1b[5zA", 1, "A ", 7, 7, 0},
        PaintCase{"bracket_unknown_swallowed", "\x1b[zA", 1, "A ", 7, 7, 0},
        PaintCase{"esc_inside_parameters_dropped", "\x1b[3\x1b" "A", 1, "A ", 7, 7, 0},
        PaintCase{"lower_f_dropped", "\x1b[2;2fA", 1, "A ", 7, 7, 0},
        PaintCase{"bell_paints_nothing", "\x07" "A", 1, "A ", 7, 7, 0},
        PaintCase{"tab_paints_blanks_in_colour", "\x1b[41m\tA", 1, "        A", 0x47, 7, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ansi, ClearingUsesGreyOnBlackAndSparesTheStatusRows)
{
    // Reverse-video S in the status rows shows up a clear that runs past row 23.
    scr_fill(24, 1, 25, 80, 'S', 0x70);
    for (const char* clear : {"\x1b[2J", "\f"}) {
        // Sets bright yellow on blue again for both passes, so a clear that used the current
        // colours would leave 0x1E instead of 7.
        feed("\x1b[1;33;44m");
        scr_fill(1, 1, 23, 80, 'x', 0x1E);
        feed(clear);
        // The ASSERT stops at the first wrong cell; an EXPECT could report up to 23 * 80 = 1840 of
        // them.
        for (int r = 1; r <= 23; r++)
            for (int c = 1; c <= 80; c++)
                ASSERT_EQ(sim_attr(r, c), 7) << clear << " at " << r << "," << c;
        EXPECT_EQ(sim_row_text(1), std::string(80, ' '));
        EXPECT_EQ(sim_row_text(24), std::string(80, 'S'));
        EXPECT_EQ(sim_attr(25, 80), 0x70);
    }
}

TEST_F(Ansi, SequencesThatChangeNothing)
{
    feed("\x1b[32m");
    scr_fill(1, 1, 23, 80, 'x', 0x1E);
    scr_set_cursor(5, 40);
    // An erase J with a parameter other than 2, or with none, does nothing, and so does K with a
    // 0. The bare m must not reset the green set above, and s and u with a parameter must leave
    // the cursor where it is.
    feed("\x1b[J\x1b[0J\x1b[1J\x1b[m\x1b[0K\x1b[5s\x1b[5u");
    for (int r = 1; r <= 23; r++)
        EXPECT_EQ(sim_row_text(r), std::string(80, 'x'));
    EXPECT_EQ(screen.fg_color, 2);
    EXPECT_EQ(cursor().row, 5);
    EXPECT_EQ(cursor().col, 40);
}

TEST_F(Ansi, EraseToEndOfLine)
{
    scr_fill(5, 1, 5, 80, 'x', 0x1E);
    scr_set_cursor(5, 40);
    feed("\x1b[K");
    // The cursor's own cell is erased too: columns 1 to 39 keep their x, and columns 40 to 80, 41
    // cells, turn blank.
    EXPECT_EQ(sim_row_text(5), std::string(39, 'x') + std::string(41, ' '));
    EXPECT_EQ(sim_attr(5, 39), 0x1E);
    EXPECT_EQ(sim_attr(5, 40), 7);
    EXPECT_EQ(sim_attr(5, 80), 7);
    EXPECT_EQ(cursor().col, 40);
}

TEST_F(Ansi, ScrollBlanksInGreyNotTheCurrentColour)
{
    feed("\x1b[31;44m");
    scr_set_cursor(23, 1);
    // X is painted at (23, 1) in red on blue, 1 * 16 + 4 = 0x14. The line feed then scrolls it to
    // row 22 with its attribute, and the new row 23 comes in with 7.
    feed("X\n");
    EXPECT_EQ(sim_char(22, 1), 'X');
    EXPECT_EQ(sim_attr(22, 1), 0x14);
    for (int c = 1; c <= 80; c++)
        EXPECT_EQ(sim_attr(23, c), 7);
}

TEST_F(Ansi, BellPlaysTwoTonesForHalfASecond)
{
    const int64_t t0 = sim_now_ms();
    feed("\x07");
    // Three events make two tones: 1000 Hz, 500 Hz after 250 ms, then 0 for silence. It is an
    // ASSERT because the lines below index the list.
    ASSERT_EQ(sim_tones().size(), 3u);
    EXPECT_EQ(sim_tones()[0].hz, 1000);
    EXPECT_EQ(sim_tones()[1].hz, 500);
    EXPECT_EQ(sim_tones()[1].at_ms - sim_tones()[0].at_ms, 250);
    EXPECT_EQ(sim_tones()[2].hz, 0);
    // The bell holds up its caller on the simulated clock: feed returns when both tones have been
    // played.
    EXPECT_EQ(sim_now_ms() - t0, 500);
    EXPECT_EQ(sim_row_text(1), std::string(80, ' '));
}

// What the emulator's embedder saw when the emulator asked it to repair the bar.
struct BarRepairSeen {
    int calls;
    std::string row24, row25;
    int attr24, attr25;
    Cursor at;
};
// The callback takes no arguments and returns nothing, so its findings go through this global. A
// test that uses it must clear it first, or calls would carry over.
BarRepairSeen bar_seen;
void record_bar_repair()
{
    bar_seen.calls++;
    bar_seen.row24 = sim_row_text(24);
    bar_seen.row25 = sim_row_text(25);
    bar_seen.attr24 = sim_attr(24, 1);
    bar_seen.attr25 = sim_attr(25, 80);
    bar_seen.at = cursor();
    // Drawn after the rows were recorded, so row25 holds what the emulator left. The test then
    // looks for this text to prove that the emulator does not blank the bar again after the
    // callback.
    scr_put_string(25, 2, "drawn");
}

// Gives rows 1 to 23 a letter each, B to X, so that a scroll can be read off the screen, and parks
// the cursor in the status rows, the state that sets off the repair.
void fill_for_repair()
{
    for (int r = 1; r <= 23; r++)
        scr_fill(int16_t(r), 1, int16_t(r), 80, int16_t('A' + r), 7);
    scr_fill(24, 1, 25, 80, 'S', 0x1F);
    scr_set_cursor(24, 10);
}

TEST_F(Ansi, CursorInTheStatusRowsRepairsTheScreen)
{
    bar_seen = BarRepairSeen{};
    ansi_on_bar_repair(record_bar_repair);
    fill_for_repair();
    // One byte starts the whole repair: the window scrolls up a line, the bar is blanked to 0x70,
    // the cursor goes to (23, 1), the callback runs, and then Q is painted, which leaves the
    // cursor at column 2.
    feed("Q");
    EXPECT_EQ(sim_char(1, 1), 'A' + 2) << "scrolled up one line";
    EXPECT_EQ(sim_char(22, 2), 'A' + 23);
    EXPECT_EQ(sim_char(23, 1), 'Q') << "the character lands at (23, 1)";
    EXPECT_EQ(sim_row_text(23).substr(1), std::string(79, ' '));
    ASSERT_EQ(bar_seen.calls, 1) << "the embedder is asked once to draw its bar";
    EXPECT_EQ(bar_seen.row24, std::string(80, ' ')) << "after the bar was blanked";
    EXPECT_EQ(bar_seen.row25, std::string(80, ' '));
    EXPECT_EQ(bar_seen.attr24, 0x70);
    EXPECT_EQ(bar_seen.attr25, 0x70);
    EXPECT_EQ(bar_seen.at.row, 23) << "with the cursor already back in the window";
    EXPECT_EQ(bar_seen.at.col, 1);
    EXPECT_EQ(sim_row_text(25).substr(1, 5), "drawn") << "what it drew stays";
    EXPECT_EQ(cursor().row, 23);
    EXPECT_EQ(cursor().col, 2);
    feed("R");
    EXPECT_EQ(bar_seen.calls, 1) << "nothing to repair once the cursor is in the window";
}

// Registers no callback, and depends on none being left over from another test: record_bar_repair
// would write "drawn" into row 25, which must be blank here.
TEST_F(Ansi, WithoutAnEmbedderTheStatusRowsStayBlank)
{
    fill_for_repair();
    feed("Q");
    EXPECT_EQ(sim_char(23, 1), 'Q');
    EXPECT_EQ(sim_row_text(24), std::string(80, ' '));
    EXPECT_EQ(sim_row_text(25), std::string(80, ' '));
    EXPECT_EQ(sim_attr(24, 1), 0x70);
    EXPECT_EQ(sim_attr(25, 80), 0x70);
}

TEST_F(Ansi, ParserStatesFollowTheStoredLength)
{
    feed("\x1b");
    EXPECT_EQ(ansi_state.esc_len, ANSI_ESCAPE);
    feed("[");
    EXPECT_EQ(ansi_state.esc_len, ANSI_BRACKET);
    feed("12;3");
    // esc_len serves as both the parser's state and the number of bytes stored: ESC, the bracket
    // and the four bytes of 12;3 make 6.
    EXPECT_EQ(ansi_state.esc_len, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ansi_state.esc_buf), 6), "\x1b[12;3");
    feed("H");
    EXPECT_EQ(ansi_state.esc_len, 0);
    EXPECT_EQ(cursor().row, 12);
    EXPECT_EQ(cursor().col, 3);
}

TEST(AnsiHelpers, NumbersAndDigits)
{
    ansi_state_reset();
    // Copies exactly 10 bytes without the terminator. The first number starts at index 2, the
    // semicolon is at 7, the 7 at 8 and the m at 9. The parser returns the index of the first byte
    // that is not a digit, so starting on the semicolon returns 7 again with a value of 0.
    memcpy(ansi_state.esc_buf, "\x1b[40000;7m", 10);
    int16_t n;
    EXPECT_EQ(ansi_parse_number(2, &n), 7);
    EXPECT_EQ(n, int16_t(40000 - 65536));
    EXPECT_EQ(ansi_parse_number(8, &n), 9);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(ansi_parse_number(7, &n), 7) << "an empty parameter";
    EXPECT_EQ(n, 0);
    EXPECT_EQ(is_digit('0'), 1);
    EXPECT_EQ(is_digit('9'), 1);
    EXPECT_EQ(is_digit('/'), 0);
    // The low byte 0x30 is '0', so a version that cut its argument to 8 bits would accept it.
    EXPECT_EQ(is_digit(int16_t(0x0130)), 0) << "the whole 16-bit value counts";
    EXPECT_EQ(is_digit(-1), 0);
}

TEST(AnsiHelpers, SgrToAttr)
{
    EXPECT_EQ(sgr_to_attr(0xFF, 0), 7);
    EXPECT_EQ(sgr_to_attr(0x01, 1), 0x09);
    EXPECT_EQ(sgr_to_attr(0x01, 5), 0x81);
    // Red is 1 in the sequence but 4 in the attribute, whose low three bits are replaced: 0x9F
    // becomes 0x98 + 4 = 0x9C. Cyan, 6, likewise becomes 3 in bits 4 to 6, and codes 38 and 48
    // name no colour and change nothing.
    EXPECT_EQ(sgr_to_attr(0x9F, 31), 0x9C) << "bright, background and blink stay";
    EXPECT_EQ(sgr_to_attr(0x8F, 46), 0xBF);
    EXPECT_EQ(sgr_to_attr(0x12, 38), 0x12);
    EXPECT_EQ(sgr_to_attr(0x12, 48), 0x12);
}

// Outside a sequence the screen paints exactly the bytes that
// ansi_is_control does not name, and after an ESC that starts none the
// bytes that scr_is_control does not: the link mirrors both for a caller
// who reads UTF-8, so this is what it relies on.
TEST_F(Ansi, PaintsExactlyTheBytesNotNamedControls)
{
    for (int after_esc = 0; after_esc < 2; after_esc++) {
        for (int b = 0; b < 256; b++) {
            if (after_esc && (b == '[' || b == 0x1B))
                continue;  // a sequence, or an ESC held in its turn
            // The byte before may have left the parser inside a sequence: a lone ESC in the first
            // pass does.
            ansi_state_reset();
            scr_fill(1, 1, 23, 80, 0xFE, 7);
            scr_set_cursor(5, 10);
            if (after_esc)
                feed("\x1b");
            // Passed directly because feed takes a string, and a C string would lose the byte 0.
            ansi_local_putc(int16_t(b));
            // In the second pass the held ESC is painted at column 10 first, which puts the byte
            // under test at column 11.
            const int16_t col = after_esc ? 11 : 10;
            // The cell alone does not prove painting: for 0xFE the filler already matches. The
            // cursor must also have moved on by exactly one column in the same row.
            const bool painted = sim_text()[scr_cell_offset(5, col)] == b && cursor().row == 5 &&
                                 cursor().col == col + 1;
            const bool control = after_esc ? scr_is_control(uint8_t(b)) : ansi_is_control(uint8_t(b));
            EXPECT_EQ(painted, !control) << "byte " << b << (after_esc ? " after ESC" : "");
            if (after_esc) {
                EXPECT_EQ(sim_text()[scr_cell_offset(5, 10)], 0x1B) << "the ESC painted";
            }
        }
    }
}

// Any bytes at all: the cursor stays in the window and nothing is written
// outside the text buffer. Every parser state meets every byte value.
TEST_F(Ansi, AnyBytesKeepTheCursorInTheWindow)
{
    // The fixed seed repeats the same stream on each run, so the index in a failure message can be
    // traced.
    std::mt19937 rng(1234);
    const char* starts[] = {"", "\x1b", "\x1b[", "\x1b[1", "\x1b[1;"};
    for (const char* start : starts) {
        for (int b = 0; b < 256; b++) {
            if (b == 7)
                continue;  // the bell is tested on its own; it only takes time
            feed(start);
            ansi_local_putc(int16_t(b));
            ASSERT_GE(cursor().row, 1);
            ASSERT_LE(cursor().row, 23);
            ASSERT_GE(cursor().col, 1);
            ASSERT_LE(cursor().col, 80);
            // Brings the parser back to idle before the next start. Inside the parameters the ESC
            // abandons the sequence and "[0m" is painted as text, which does no harm here.
            feed("\x1b[0m");
        }
    }
    std::uniform_int_distribution<int> byte(0, 255);
    const char alphabet[] = "\x1b[;0123456789HFABCDJKmnsu\n\r\t\b\f";
    // The bounds are inclusive: sizeof counts the terminator, so - 2 gives the index of the last
    // real character.
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
    for (int i = 0; i < 300000; i++) {
        // Two bytes in three come from the alphabet, since evenly spread bytes would seldom form a
        // complete sequence.
        int b = (i % 3) ? alphabet[pick(rng)] : byte(rng);
        if (b == 7)
            b = 'x';
        ansi_local_putc(int16_t(b));
        ASSERT_LE(cursor().row, 23) << "byte " << i;
        ASSERT_GE(cursor().row, 1);
        ASSERT_LE(cursor().col, 80);
        ASSERT_GE(cursor().col, 1);
        // The stored length must stay below the buffer's size, however long the run of digits.
        ASSERT_LT(ansi_state.esc_len, ANSI_ESC_BUF);
    }
    EXPECT_TRUE(sim_guards_intact());
    EXPECT_LE(screen.fg_color, 15);
    EXPECT_LE(screen.bg_color, 15);
}

}  // namespace
