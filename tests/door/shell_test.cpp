// Alt-D: the caller's byte stream around the shell, and both screens after.
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "door/input.h"
#include "door/output.h"
#include "door/shell.h"
#include "tests/support/files.h"
#include "tests/support/sim_fixture.h"

namespace {

constexpr uint16_t ALT_D = 0x2000;
const std::string DROPPED = "\n\rYour sysop has dropped to DOS.....\n\r";

std::string blanks(int n) { return std::string(size_t(n), ' '); }

class Shell : public SimTest {
protected:
    uint8_t before[SCR_BYTES];

    void SetUp() override
    {
        SimTest::SetUp();
        sim_shell(SimShell::ON);  // the sysop allowed it
    }

    void remote(int16_t ansi)
    {
        door.baud_rate = 2400;
        door.ansi = ansi;
        door.com_port = 1;
        com_open(1);
    }
    // Blanks, "Hi" in yellow on blue at the top left, a blinking light red
    // star in row 12, two characters in the columns of row 23 that are not
    // sent; green on red in force and the cursor at row 5, column 10.
    void paint()
    {
        scr_fill(1, 1, 23, 80, ' ', 0x07);
        scr_put_cell(1, 1, 'H', 0x1E);
        scr_put_cell(1, 2, 'i', 0x1E);
        scr_put_cell(12, 40, '*', 0x8C);
        scr_put_cell(23, 79, 'X', 0x07);
        scr_put_cell(23, 80, 'Y', 0x07);
        draw_status_line();
        local_set_color(10, 4);
        scr_set_cursor(5, 10);
        memcpy(before, sim_text(), SCR_BYTES);
        sim_uart_clear_sent();
    }
    // Rows 1-25 as before the shell, but for columns 79 and 80 of row 23.
    void expect_screen_as_before(bool compare_attrs)
    {
        for (int row = 1; row <= 25; row++) {
            for (int col = 1; col <= 80; col++) {
                if (row == 23 && col >= 79)
                    continue;
                const int at = (row - 1) * 160 + (col - 1) * 2;
                ASSERT_EQ(sim_char(row, col), char(before[at])) << "row " << row << " column " << col;
                if (compare_attrs) {
                    ASSERT_EQ(sim_attr(row, col), before[at + 1]) << "row " << row << " column " << col;
                }
            }
        }
    }
};

TEST_F(Shell, AnsiCallersStreamInOrder)
{
    remote(1);
    paint();
    std::string during;
    sim_on_shell([&] { during = sim_uart_sent(); });
    dos_shell();
    EXPECT_EQ(sim_shell_runs(), 1);
    EXPECT_EQ(during, "\x1b[0;1;33;40m" + DROPPED) << "yellow on black, before the shell";
    const std::string repaint = "\x1b[0;1;33;44mHi" + std::string("\x1b[0;37;40m") + blanks(78 + 10 * 80 + 39) +
                                "\x1b[0;5;1;31;40m*" + "\x1b[0;37;40m" + blanks(40 + 10 * 80 + 78);
    EXPECT_EQ(sim_uart_sent(), during + "\x1b[2J" + repaint + "\x1b[0;1;32;41m \b\x1b[5;10H");
    expect_screen_as_before(true);
    EXPECT_EQ(sim_char(23, 79), ' ') << "the blank of the blank and backspace";
    EXPECT_EQ(sim_attr(23, 79), 0x4A);
    int row, col;
    sim_cursor(&row, &col);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(col, 10);
    EXPECT_EQ(screen.fg_color, 10);
    EXPECT_EQ(screen.bg_color, 4);
}

// A terminal that wraps late or not at all is told where each row starts;
// the cells and colours are the same.
TEST_F(Shell, XtermCallersRowsArePlaced)
{
    remote(1);
    sim_link_xterm(1, true);
    paint();
    dos_shell();
    std::string repaint;
    for (int row = 1; row <= 23; row++) {
        repaint += "\x1b[" + std::to_string(row) + ";1H";
        if (row == 1)
            repaint += "\x1b[0;1;33;44mHi\x1b[0;37;40m" + blanks(78);
        else if (row == 12)
            repaint += blanks(39) + "\x1b[0;5;1;31;40m*\x1b[0;37;40m" + blanks(40);
        else
            repaint += blanks(row == 23 ? 78 : 80);
    }
    const std::string sent = sim_uart_sent();
    const size_t at = sent.find("\x1b[2J");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(sent.substr(at), "\x1b[2J" + repaint + "\x1b[0;1;32;41m \b\x1b[5;10H");
    expect_screen_as_before(true);
}

TEST_F(Shell, PlainCallerGetsFormFeedAndCharactersOnly)
{
    remote(0);
    paint();
    dos_shell();
    EXPECT_EQ(sim_uart_sent(), DROPPED + "\fHi" + blanks(78 + 10 * 80 + 39) + "*" + blanks(40 + 10 * 80 + 78) + " \b");
    expect_screen_as_before(false);
    int row, col;
    sim_cursor(&row, &col);
    EXPECT_EQ(row, 23);
    EXPECT_EQ(col, 79);
}

// Cells of attribute 0 go out in whatever colours are current: yellow, from
// the message.
TEST_F(Shell, BlackOnBlackAtTheTopLeftSendsNoColour)
{
    remote(1);
    paint();
    scr_put_cell(1, 1, 'a', 0x00);
    scr_put_cell(1, 2, 'b', 0x00);
    dos_shell();
    const std::string sent = sim_uart_sent();
    const size_t clear = sent.find("\x1b[2J");
    ASSERT_NE(clear, std::string::npos);
    EXPECT_EQ(sent.substr(clear, 19), "\x1b[2Jab\x1b[0;37;40m   ");
    EXPECT_EQ(sim_attr(1, 1), 0x0E);
}

TEST_F(Shell, DuringTheShell)
{
    remote(1);
    paint();
    sim_on_shell([] {
        for (int row = 1; row <= 25; row++)
            EXPECT_EQ(sim_row_text(row), blanks(80)) << "row " << row;
        EXPECT_EQ(sim_attr(25, 80), 0x07);
        int r, c;
        sim_cursor(&r, &c);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(c, 1);
        EXPECT_EQ(sim_console(), "Type EXIT to return to the door.....\n");
    });
    dos_shell();
    EXPECT_EQ(sim_console(), "Type EXIT to return to the door.....\n") << "the caller never sees it";
    EXPECT_EQ(sim_uart_sent().find("Type EXIT"), std::string::npos);
}

TEST_F(Shell, TimeInTheShellCountsAsTimeOn)
{
    door.minutes_allowed = 60;
    sim_on_shell([] { sim_advance_ms(10 * 60000); });
    dos_shell();
    EXPECT_EQ(door_minutes_on(), 10);
    EXPECT_EQ(sim_row_text(24).substr(65, 14), "Time On  :  10") << "the bar redrawn after the shell";
}

// A flood while the sysop is away: the ring keeps what fits, in order, and
// the door reads it afterwards.
TEST_F(Shell, CallersTypingWaitsInTheRing)
{
    remote(1);
    std::string flood;
    for (int i = 0; i < 3000; i++)
        flood += char('a' + i % 26);
    sim_on_shell([&] { sim_uart_receive(flood); });
    sim_push_key(ALT_D);
    sim_push_text("z");
    EXPECT_EQ(door_getch(), 'z') << "the local key first";
    EXPECT_EQ(sim_shell_runs(), 1);
    std::string got;
    while (com_char_ready())
        got += char(door_getch());
    EXPECT_EQ(got, flood.substr(0, RING_SIZE - 1));
}

// Not allowed by the sysop: Alt-D sends nothing and touches no register
// of the line; the sysop's bar says once how to allow it.
TEST_F(Shell, NotEnabledLeavesTheLineAlone)
{
    sim_shell(SimShell::OFF);
    remote(1);
    paint();
    sim_clear_port_log();
    sim_push_key(ALT_D);
    sim_push_text("k");
    EXPECT_EQ(door_getch(), 'k');
    EXPECT_EQ(sim_shell_runs(), 0);
    EXPECT_EQ(sim_uart_sent(), "");
    for (const PortAccess& a : sim_port_log())
        EXPECT_FALSE(a.out && a.addr >= 0x3F8 && a.addr <= 0x3FF) << "a write to COM1 at " << a.addr;
    const std::string hint = sim_row_text(25);
    EXPECT_NE(hint.find("KELVANE_SHELL"), std::string::npos) << hint;
    for (int row = 1; row <= 23; row++)
        EXPECT_EQ(memcmp(sim_text() + (row - 1) * 160, before + (row - 1) * 160, 160), 0) << "row " << row;
    int r, c;
    sim_cursor(&r, &c);
    EXPECT_EQ(r, 5);
    EXPECT_EQ(c, 10);

    // Its ten seconds over, the bar is back by itself while the door waits.
    std::string bar_before;
    for (int col = 0; col < 80; col++)
        bar_before += char(before[24 * 160 + col * 2]);
    std::string at_9s, at_11s;
    const int64_t now = sim_now_ms();
    sim_at(now + 9000, [&] { at_9s = sim_row_text(25); });
    sim_at(now + 11000, [&] {
        at_11s = sim_row_text(25);
        sim_push_text("x");
    });
    EXPECT_EQ(door_getch(), 'x');
    EXPECT_NE(at_9s.find("KELVANE_SHELL"), std::string::npos) << at_9s;
    EXPECT_EQ(at_11s, bar_before) << "the bar as it was";
    sim_push_key(ALT_D);
    sim_push_text("k");
    EXPECT_EQ(door_getch(), 'k');
    EXPECT_NE(sim_row_text(25).find("KELVANE_SHELL"), std::string::npos) << "every Alt-D says it";
    EXPECT_EQ(sim_uart_sent(), "");
}

// A program that cannot be started: the sysop is told, and the door goes on
// with both screens rebuilt as after any shell.
TEST_F(Shell, CannotStartTellsTheSysop)
{
    sim_shell(SimShell::CANNOT_START);
    remote(0);
    paint();
    dos_shell();
    EXPECT_EQ(sim_shell_runs(), 0);
    EXPECT_EQ(sim_uart_sent(), DROPPED + "\fHi" + blanks(78 + 10 * 80 + 39) + "*" + blanks(40 + 10 * 80 + 78) + " \b");
    const std::string bar = sim_row_text(25);
    EXPECT_NE(bar.find("could not be started"), std::string::npos) << bar;
    EXPECT_EQ(sim_uart_sent().find("could not"), std::string::npos) << "the sysop's screen only";
    sim_advance_ms(11000);
    draw_status_line();
    EXPECT_EQ(sim_row_text(25).find("could not"), std::string::npos);
}

// The host's paths are longer than DOS's: the door comes back to its own
// directory however deep it is, and stays where it is when it has none.
TEST_F(Shell, DirectoryPutBack)
{
    TempDir dir;
    std::string deep = dir.path();
    for (int i = 0; i < 4; i++) {
        deep += "/a-directory-name-of-thirty-chars";
        ASSERT_TRUE(make_dir(deep));
    }
    ASSERT_GT(deep.size(), 80u);
    deep = std::filesystem::path(deep).make_preferred().string();  // as getcwd gives it back
    char old[PATH_MAX];
    ASSERT_TRUE(getcwd(old, sizeof old));
    ASSERT_EQ(chdir(deep.c_str()), 0);
    sim_on_shell([] { EXPECT_EQ(chdir("/"), 0); });
    dos_shell();
    char now[PATH_MAX];
    EXPECT_STREQ(getcwd(now, sizeof now), deep.c_str());

    if (!posix_file_system()) {  // a directory in use is not removed
        ASSERT_EQ(chdir(old), 0);
        return;
    }
    ASSERT_EQ(rmdir(deep.c_str()), 0);  // the door's directory gone
    sim_on_shell([] {});
    dos_shell();
    EXPECT_EQ(getcwd(now, sizeof now), nullptr) << "not moved to the root";
    ASSERT_EQ(chdir(old), 0);
}

// A directory whose name holds a backslash, beside the directories that
// name would reach as a DOS path (and a namesake in another case): the
// door comes back to the very one it left.
TEST_F(Shell, DirectoryPutBackExactly)
{
    if (!posix_file_system())
        GTEST_SKIP() << "a backslash separates names here";
    TempDir dir;
    const std::string base = dir.path();
    ASSERT_TRUE(make_dir(base + "/x"));
    ASSERT_TRUE(make_dir(base + "/x/y"));
    ASSERT_TRUE(make_dir(base + "/Q"));
    ASSERT_TRUE(make_dir(base + "/Q/r"));
    const std::string odd[] = {base + "/x\\y", base + "/q\\r"};
    char old[PATH_MAX];
    ASSERT_TRUE(getcwd(old, sizeof old));
    for (const std::string& where : odd) {
        ASSERT_TRUE(make_dir(where));
        ASSERT_EQ(chdir(where.c_str()), 0);
        sim_on_shell([] { EXPECT_EQ(chdir("/"), 0); });
        dos_shell();
        char now[PATH_MAX];
        EXPECT_STREQ(getcwd(now, sizeof now), where.c_str());
    }
    ASSERT_EQ(chdir(old), 0);
}

}  // namespace
