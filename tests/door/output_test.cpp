// The output roads: what reaches the port and what the local emulator.
#include <string>

#include "door/output.h"
#include "door/text.h"
#include "tests/support/sim_fixture.h"

namespace {

// Checks that the door's output functions send the right bytes to the caller and paint the
// matching result on the local screen. A test is a local session until it calls remote(), after
// which output goes both ways. The simulated port gathers all that was sent until it is cleared,
// so a later expectation repeats the earlier bytes.
class Output : public SimTest {
protected:
    void remote() { remote_caller(); }
};

TEST_F(Output, NewlineIsLineFeedThenReturnOnThePortOnly)
{
    remote();
    door_puts("a\nb");
    EXPECT_EQ(sim_uart_sent(), "a\n\rb");
    EXPECT_EQ(sim_char(1, 1), 'a');
    EXPECT_EQ(sim_char(2, 1), 'b') << "the emulator returns to column 1 by itself";
    // A return on its own goes out as it is, with no line feed added.
    door_putc('\r');
    EXPECT_EQ(sim_uart_sent(), "a\n\rb\r");
}

TEST_F(Output, LocalSessionSendsNothing)
{
    door_puts("a\nb");
    door_set_color(14, 0);
    EXPECT_EQ(sim_uart_sent(), "");
    EXPECT_EQ(sim_char(2, 1), 'b');
    EXPECT_EQ(screen.fg_color, 14);
}

TEST_F(Output, ColourGoesToBothSides)
{
    remote();
    door_set_color(14, 0);
    EXPECT_EQ(sim_uart_sent(), "\x1b[0;1;33;40m");
    EXPECT_EQ(screen.fg_color, 14);
    EXPECT_EQ(screen.bg_color, 0);
    door.ansi = 0;
    door_set_color(2, 1);
    door_goto_xy(5, 10);
    EXPECT_EQ(sim_uart_sent(), "\x1b[0;1;33;40m") << "no ANSI: nothing anywhere";
    EXPECT_EQ(screen.fg_color, 14);
}

TEST_F(Output, GotoIsRowThenColumn)
{
    remote();
    // The arguments are column, then row, the reverse of the order in the ANSI sequence.
    door_goto_xy(5, 10);
    EXPECT_EQ(sim_uart_sent(), "\x1b[10;5H");
    int row, col;
    sim_cursor(&row, &col);
    EXPECT_EQ(row, 10);
    EXPECT_EQ(col, 5);
}

TEST_F(Output, ClearScreenByKindOfTerminal)
{
    remote();
    scr_fill(1, 1, 23, 80, 'x', 7);
    door_clear_screen();
    EXPECT_EQ(sim_uart_sent(), "\x1b[2J");
    EXPECT_EQ(sim_row_text(1), std::string(80, ' '));
    EXPECT_EQ(sim_row_text(25).substr(32, 15), "[HOME] For Help") << "the bar is drawn again";
    door.ansi = 0;
    sim_uart_clear_sent();
    // This time the fill covers rows 24 and 25 as well, so the 0x70 found below proves that the
    // bar was drawn again.
    scr_fill(1, 1, 25, 80, 'x', 7);
    door_clear_screen();
    EXPECT_EQ(sim_uart_sent(), "\x0c");
    EXPECT_EQ(sim_row_text(1), std::string(80, ' '));
    EXPECT_EQ(sim_attr(24, 1), 0x70);
}

TEST(AttrToAnsi, Table)
{
    // PC colours count blue as 1 and red as 4, ANSI the other way round, so background 4 becomes
    // 41. Background 12 is 4 plus the blink bit: 12 * 16 + 2 gives "5;32;41".
    const struct {
        int fg, bg;
        const char* want;
    } cases[] = {
        {7, 0, "\x1b[0;37;40m"},    {15, 0, "\x1b[0;1;37;40m"},   {11, 0, "\x1b[0;1;36;40m"},
        {14, 0, "\x1b[0;1;33;40m"}, {10, 4, "\x1b[0;1;32;41m"},   {9, 4, "\x1b[0;1;34;41m"},
        {2, 12, "\x1b[0;5;32;41m"}, {15, 15, "\x1b[0;5;1;37;47m"}, {0, 0, "\x1b[0;30;40m"},
        {6, 3, "\x1b[0;33;46m"},
    };
    for (const auto& c : cases) {
        // The longest sequence, for 15 on 15, takes 14 characters and the terminator.
        char buf[16];
        EXPECT_STREQ(attr_to_ansi(c.bg * 16 + c.fg, buf), c.want) << c.fg << "," << c.bg;
    }
}

// The door's colour sequences and the local emulator read the colours the
// same way: every attribute the door asks for is the one its screen paints.
TEST_F(Output, EveryAttributeComesBackThroughTheEmulator)
{
    for (int attr = 0; attr < 256; attr++) {
        char buf[16];
        // Each 'X' moves the cursor on, so every attribute starts again from the cell that is read
        // back.
        scr_set_cursor(5, 10);
        for (const char* p = attr_to_ansi(attr, buf); *p; p++)
            ansi_local_putc(uint8_t(*p));
        ansi_local_putc('X');
        // The message skips the escape character, so a failure prints the sequence as text.
        ASSERT_EQ(sim_attr(5, 10), attr) << buf + 1;
    }
}

TEST_F(Output, PrintfCountsTheFormattedText)
{
    remote();
    // Five characters are formatted, "ab", the newline and "42", though six bytes go out.
    EXPECT_EQ(door_printf("%s\n%d", "ab", 42), 5);
    EXPECT_EQ(sim_uart_sent(), "ab\n\r42") << "the expansion is not counted";
}

TEST_F(Output, PrintfSendsLongTextWhole)
{
    remote();
    const std::string text(5000, 'q');
    EXPECT_EQ(door_printf("%s!", text.c_str()), 5001);
    EXPECT_EQ(sim_uart_sent(), text + "!");
}

TEST(StringAppendChar, AppendsAndTerminates)
{
    char s[8] = "ab";
    string_append_char(s, 'c');
    EXPECT_STREQ(s, "abc");
    // Appending a NUL leaves the string as it was.
    string_append_char(s, 0);
    EXPECT_STREQ(s, "abc");
}

}  // namespace
