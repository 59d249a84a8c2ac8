// The status bar and the sysop's keys.
#include <cstring>
#include <string>

#include "tests/support/child.h"
#include "tests/support/sim_fixture.h"

namespace {

class Status : public SimTest {
protected:
    std::string row(int r) { return sim_row_text(r); }
    // A column counted from 1, as on the screen. A text that is not in the row gives 0, since
    // find's npos turns into -1 before the 1 is added, so it can't match an expected column.
    int col_of(int r, const std::string& text) { return int(row(r).find(text)) + 1; }
};

TEST_F(Status, InformationLayout)
{
    strcpy(door.user_name, "John Smith");
    strcpy(door.door_name, "Kelvane v2.01");  // 13 characters
    door.security_level = 20;
    door.minutes_allowed = 60;
    // Minutes count whole: 5 minutes and 3 seconds show as 5 on and 60 - 5 = 55 left.
    sim_advance_ms(5 * 60000 + 3000);
    draw_status_line();
    EXPECT_EQ(col_of(24, "John Smith"), 2);
    // Centred on column 40: 13 characters start at 40 - 13 / 2 = 34. The 15 of the help hint below
    // start at 40 - 7 = 33.
    EXPECT_EQ(col_of(24, "Kelvane v2.01"), 34);
    EXPECT_EQ(row(24).substr(65, 14), "Time On  :   5") << "right-aligned, ending at column 79";
    EXPECT_EQ(col_of(25, "Security Level: 20"), 2);
    EXPECT_EQ(col_of(25, "[HOME] For Help"), 33);
    EXPECT_EQ(col_of(25, "(LOCAL)"), 52);
    EXPECT_EQ(row(25).substr(65, 14), "Time Left:  55");
    for (int r = 24; r <= 25; r++)
        for (int c = 1; c <= 80; c++)
            ASSERT_EQ(sim_attr(r, c), 0x70);
}

// The start is 55 less half the length, brackets included and rounded down: 6 characters give 52,
// 8 give 51.
TEST_F(Status, SpeedTextCentredOn55)
{
    door.baud_rate = 2400;
    draw_status_line();
    EXPECT_EQ(col_of(25, "(2400)"), 52);
    door.baud_rate = 115200;
    draw_status_line();
    EXPECT_EQ(col_of(25, "(115200)"), 51);
}

TEST_F(Status, NegativeTimeLeftAndCutAtColumn80)
{
    door.minutes_allowed = -2;
    draw_status_line();
    EXPECT_EQ(row(25).substr(65, 14), "Time Left:  -2");
    door.minutes_allowed = -32768;
    draw_status_line();
    // The label takes 11 columns from 66 on and leaves 4 up to column 80, so -32768 loses its last
    // two digits.
    EXPECT_EQ(row(25).substr(65), "Time Left: -327") << "cut at column 80";
    EXPECT_TRUE(sim_guards_intact());
    // Centring 80 characters would give 40 - 40 = 0, one column before the row, so the start has
    // to be held at 1. The name then fills the row and the time text covers columns 66 to 79,
    // leaving one D at column 80.
    memset(door.door_name, 'D', 80);
    door.door_name[80] = 0;
    draw_status_line();
    EXPECT_EQ(row(24).substr(0, 65), std::string(65, 'D')) << "a name of 80 starts at column 1, not before";
    EXPECT_EQ(row(24).substr(65), "Time On  :   0D") << "the later text wins where they overlap";
    EXPECT_EQ(sim_row_text(23), std::string(80, ' '));
}

TEST_F(Status, CursorComesBackVisible)
{
    scr_set_cursor(7, 9);
    uint8_t start, end;
    sim_cursor_shape(&start, &end);
    draw_status_line();
    int r, c;
    sim_cursor(&r, &c);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(c, 9);
    EXPECT_FALSE(sim_cursor_hidden());
}

TEST_F(Status, HomeTogglesTheHelpLayout)
{
    // The scan code is in the high byte. A result of 0 means the key was used up, and sysop_key
    // has redrawn the bar itself: no draw call follows here.
    sim_push_key(0x4700);
    EXPECT_EQ(sysop_key(), 0);
    EXPECT_EQ(col_of(24, "[F6] Take 5 Minutes"), 2);
    EXPECT_EQ(col_of(24, "[ALT]+[D] Drop To DOS"), 30);
    EXPECT_EQ(col_of(24, "[F9] Quit Door"), 65);
    EXPECT_EQ(col_of(25, "[F7] Give 5 Minutes"), 2);
    EXPECT_EQ(col_of(25, "[F10] Chat Mode"), 30);
    sim_push_key(0x4700);
    EXPECT_EQ(sysop_key(), 0);
    EXPECT_EQ(col_of(25, "[HOME] For Help"), 33);
}

TEST_F(Status, TimeKeys)
{
    sim_push_key(0x4000);  // F6
    EXPECT_EQ(sysop_key(), 0);
    EXPECT_EQ(door.minutes_allowed, 55);
    EXPECT_EQ(row(25).substr(65, 14), "Time Left:  55");
    // Each call takes one key, so two presses need two calls: 55 + 5 + 5 = 65.
    sim_push_key(0x4100);  // F7
    sim_push_key(0x4100);
    sysop_key();
    sysop_key();
    EXPECT_EQ(door.minutes_allowed, 65);
}

TEST_F(Status, OtherKeysAreHandedBack)
{
    // A key with a character in its low byte comes back as that character. With a low byte of 0 it
    // comes back as 256 plus the scan code: 0x48 is 72, which gives 328.
    const struct {
        uint16_t bios;
        int16_t want;
    } keys[] = {{0x1C0D, 13}, {0x011B, 27}, {0x0E08, 8}, {0x1E61, 'a'}, {0x4800, 328}, {0x3B00, 315}};
    for (const auto& k : keys) {
        sim_push_key(k.bios);
        EXPECT_EQ(sysop_key(), k.want);
    }
}

TEST_F(Status, AltDRunsTheShell)
{
    sim_shell(SimShell::ON);
    sim_push_key(0x2000);
    EXPECT_EQ(sysop_key(), 0);
    EXPECT_EQ(sim_shell_runs(), 1);
}

TEST_F(Status, F10OpensTheChatOnlyOutsideIt)
{
    sim_push_key(0x4400);
    // Queued before the call, because the chat runs inside sysop_key and reads its keys there.
    sim_push_key(0x011B);  // Escape ends the chat at once
    EXPECT_EQ(sysop_key(), 0);
    EXPECT_EQ(sim_keys_waiting(), 0u) << "the chat read the Escape";
    EXPECT_EQ(in_chat, 0);
    // Set by hand, with no chat running: F10 is still used up, but the Escape behind it stays in
    // the keyboard.
    in_chat = 1;
    sim_push_key(0x4400);
    sim_push_key(0x011B);
    EXPECT_EQ(sysop_key(), 0);
    EXPECT_EQ(sim_keys_waiting(), 1u) << "no chat within the chat";
    EXPECT_EQ(in_chat, 1);
    EXPECT_EQ(sim_shell_runs(), 0);
}

// The bar names each key the sysop has, and each key it names does what it
// says: the keys the sysop can press without leaving the bar (F9 ends the
// door, F10 opens the chat: their own tests) are tried one by one.
TEST_F(Status, TheBarNamesEveryKeyTheSysopHas)
{
    const struct {
        const char* label;
        uint16_t bios;
    } named[] = {{"[HOME] For Help", 0x4700},       {"[F6] Take 5 Minutes", 0x4000}, {"[F7] Give 5 Minutes", 0x4100},
                 {"[ALT]+[D] Drop To DOS", 0x2000}, {"[F9] Quit Door", 0x4300},      {"[F10] Chat Mode", 0x4400},
                 {"[ESC] Ends Chat", 0x011B}};
    draw_status_line();
    // The text of both layouts is joined, so a label may stand in either one.
    std::string shown = row(24) + row(25);
    status_help = 1;
    in_chat = 1;
    draw_status_line();
    shown += row(24) + row(25);
    for (const auto& n : named)
        EXPECT_NE(shown.find(n.label), std::string::npos) << n.label;
    in_chat = 0;
    for (int scan = 1; scan <= 0xFF; scan++) {
        // F9 would end the test program itself, and F10 would open a chat with no Escape queued to
        // end it.
        if (scan == 0x43 || scan == 0x44)  // F9, F10
            continue;
        // With a low byte of 0, a key handed back is at least 257, so 0 can only mean that the
        // sysop's keys took it.
        const uint16_t bios = uint16_t(scan << 8);
        sim_push_key(bios);
        if (sysop_key() != 0)
            continue;  // not the sysop's: handed back
        bool is_named = false;
        for (const auto& n : named)
            is_named = is_named || n.bios == bios;
        EXPECT_TRUE(is_named) << "the key of scan code " << scan << " is the sysop's, and the bar never says so";
    }
    // The loop doesn't send this code, as its low byte is not 0, so Escape is tried on its own.
    sim_push_key(0x011B);
    EXPECT_EQ(sysop_key(), 27) << "Escape is the chat's to read";
}

TEST_F(Status, F9EndsTheProgramWithCodeZero)
{
    // Run in a child because the key ends the whole process. The returned flag tells an exit
    // inside sysop_key from a lambda that ran to its end.
    const ChildResult r = run_child([] {
        sim_push_key(0x4300);
        sysop_key();
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(r.returned);
    EXPECT_EQ(r.sent, "") << "no farewell to the caller";
}

}  // namespace
