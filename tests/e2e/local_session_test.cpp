// The real binary in a real terminal: a local session as the sysop sees it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tmux.h"

namespace {

const std::string bin = KELVANE_BIN;
const std::string examples = std::string(SOURCE_DIR) + "/examples";

// The door in `dir`; afterwards the shell says whether the terminal came
// back in the modes it had, and the exit code.
std::string door_command(const std::string& dir, const std::string& args)
{
    return "cd " + shell_quote(dir) + " && before=$(stty -g) && " + shell_quote(bin) + " " + args +
           "; code=$?; [ \"$before\" = \"$(stty -g)\" ] && echo TTY-RESTORED; echo EXIT=$code";
}

// The door has ended with `code` and the terminal came back in its modes;
// returns what the terminal shows, scrolled-off lines included.
std::string ended(Tmux& t, const std::string& code)
{
    EXPECT_TRUE(t.wait_dead()) << t.screen_text();
    const std::string after = t.history_text();
    EXPECT_NE(after.find("EXIT=" + code), std::string::npos) << after;
    EXPECT_NE(after.find("TTY-RESTORED"), std::string::npos) << after;
    return after;
}

void log_on(Tmux& t, const std::string& name)
{
    ASSERT_TRUE(t.wait_for("Please enter your name:")) << t.screen_text();
    t.type(name);
    t.keys("Enter");
}

// Logged on and waiting at the first continue prompt.
void at_first_prompt(Tmux& t, const std::string& name)
{
    log_on(t, name);
    ASSERT_TRUE(t.wait_for("Press any key to Continue...")) << t.screen_text();
}

TEST(LocalSession, ScreenFilesShowInTheirColoursAndGlyphs)
{
    Tmux t(door_command(examples + "/screens", "../door.cfg LOCAL"));
    at_first_prompt(t, "Ada Lovelace");
    const auto rows = t.rows();
    const auto cells = t.cells();

    EXPECT_EQ(cells[1][0].glyph, "\u2554") << "box drawing: top left corner";
    EXPECT_EQ(cells[1][1].glyph, "\u2550");
    EXPECT_EQ(cells[1][75].glyph, "\u2557");
    EXPECT_EQ(cells[1][0].fg, 11) << "light cyan frame";
    EXPECT_EQ(cells[0][0].glyph, "\u2588") << "full block";
    EXPECT_EQ(cells[0][0].fg, 4) << "red";
    EXPECT_EQ(cells[0][2].fg, 12) << "light red";
    EXPECT_EQ(cells[0][4].glyph, "\u2593");
    EXPECT_EQ(cells[2][30].bg, 1) << "the title line on blue";
    EXPECT_EQ(cells[2][30].fg, 14);
    EXPECT_EQ(cells[8][2].glyph, "\u25ba") << "control code 0x10 painted as its glyph";

    // The status bar, black on light grey.
    EXPECT_EQ(rows[23].substr(0, 13), " Ada Lovelace");
    EXPECT_NE(rows[23].find("Kelvane v2.01"), std::string::npos);
    EXPECT_EQ(rows[24].find("[HOME] For Help"), 32u);
    EXPECT_EQ(rows[24].find("(LOCAL)"), 51u);
    EXPECT_EQ(cells[23][1].fg, 0);
    EXPECT_EQ(cells[23][1].bg, 7);
    EXPECT_EQ(cells[24][70].bg, 7);

    int row, col;
    bool visible;
    t.cursor(&row, &col, &visible);
    EXPECT_EQ(row, 16) << "the prompt follows the page";
    EXPECT_EQ(col, 29);
    EXPECT_TRUE(visible);

    t.keys("x");
    ASSERT_TRUE(t.wait_for("Using LHA")) << t.screen_text();
    ASSERT_TRUE(t.wait_for("Press any key to Continue..."));
    t.keys("x");
    const std::string after = ended(t, "0");
    EXPECT_NE(after.find("Local Logon"), std::string::npos) << "the sysop's own screen is back";
    EXPECT_EQ(after.find("Kelvane v2.01"), std::string::npos) << "nothing of the door is left";
    for (const auto& r : t.cells())
        for (const TermCell& c : r)
            ASSERT_TRUE(c.fg == 7 && c.bg == 0 && !c.blink) << "no colour left behind";
}

// The sysop's keys under each TERM: their descriptions map different
// sequences (xterm's has no \e[1~ for Home, tmux's has).
class SysopKeys : public ::testing::TestWithParam<const char*> {};

TEST_P(SysopKeys, TutorialWithSysopKeys)
{
    Tmux t(door_command(examples, "door.cfg local"), GetParam());
    at_first_prompt(t, "John Smith");
    auto rows = t.rows();
    EXPECT_EQ(rows[0].find("Kelvane v2.01  -  the LHA archiver tutorial door"), 14u);
    EXPECT_EQ(rows[2], "");
    EXPECT_EQ(rows[3].rfind("Many people ask why The Sysop uses LHA.EXE", 0), 0u);
    EXPECT_EQ(t.cells()[0][20].fg, 10);
    EXPECT_EQ(t.cells()[0][20].bg, 4);
    EXPECT_EQ(t.cells()[1][20].fg, 9);
    EXPECT_EQ(t.cells()[3][0].fg, 11) << "help text 1 in light cyan";
    EXPECT_EQ(rows[24].substr(65), "Time Left:  60");
    EXPECT_EQ(rows[23].substr(65), "Time On  :   0");

    t.keys("F6");
    ASSERT_TRUE(t.wait_for("Time Left:  55"));
    t.keys("F7");
    t.keys("F7");
    ASSERT_TRUE(t.wait_for("Time Left:  65"));
    t.keys("Home");
    ASSERT_TRUE(t.wait_for("[F6] Take 5 Minutes"));
    rows = t.rows();
    EXPECT_EQ(rows[23].find("[ALT]+[D] Drop To DOS"), 29u);
    EXPECT_EQ(rows[23].find("[F9] Quit Door"), 64u);
    EXPECT_EQ(rows[24].find("[F10] Chat Mode"), 29u);
    t.keys("Home");
    ASSERT_TRUE(t.wait_for("[HOME] For Help"));

    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Of these, you need LHA.EXE")) << t.screen_text();
    ASSERT_TRUE(t.wait_for("I hope you enjoyed this little tutorial!"));
    t.keys("Space");
    ended(t, "0");
}

TEST_P(SysopKeys, F9EndsTheDoor)
{
    Tmux t(door_command(examples, "door.cfg LOCAL"), GetParam());
    at_first_prompt(t, "Sysop");
    t.keys("F9");
    EXPECT_EQ(ended(t, "0").find("Press any key"), std::string::npos);
}

TEST(LocalSession, StartUpFailureIsPlainConsoleText)
{
    Tmux t(door_command(examples, "missing.cfg"));
    const std::string after = ended(t, "1");
    EXPECT_NE(after.find("\u25a0 ERROR: Unable to open file: MISSING.CFG!"), std::string::npos) << after;
}


// TERM=screen has 8 colours: the bright foregrounds show as bold.
TEST(LocalSession, EightColourTerminalShowsBrightAsBold)
{
    Tmux t(door_command(examples, "door.cfg LOCAL"), "screen");
    at_first_prompt(t, "Eight Colours");
    const auto cells = t.cells();
    EXPECT_EQ(cells[0][20].fg, 10) << "light green: green and bold";
    EXPECT_EQ(cells[0][20].bg, 4);
    EXPECT_EQ(cells[3][0].fg, 11) << "light cyan";
    EXPECT_EQ(cells[23][2].fg, 0);
    EXPECT_EQ(cells[23][2].bg, 7);
    t.keys("F9");
    ended(t, "0");
}

// Killed by the BBS: the door still gives the terminal back in order.
TEST(LocalSession, TerminatedByASignal)
{
    // A third argument, ignored by the door, tells this one from the others.
    Tmux t(door_command(examples, "door.cfg LOCAL sigterm-test"));
    at_first_prompt(t, "Sig Term");
    ASSERT_EQ(system(("pkill -TERM -f " + shell_quote("^" + bin + " door.cfg LOCAL sigterm-test$")).c_str()), 0);
    EXPECT_EQ(ended(t, "143").find("Press any key"), std::string::npos);
}


// Alt-D is a sysop key: the shell, and no answer to the prompt; a lone
// Escape, told from it by the escape delay, is an ordinary key.
TEST_P(SysopKeys, AltLetterAndLoneEscape)
{
    Tmux t("export KELVANE_SHELL=/bin/sh ENV= PS1='sysop> '; " + door_command(examples, "door.cfg LOCAL"), GetParam());
    at_first_prompt(t, "Keys");
    t.keys("M-d");
    ASSERT_TRUE(t.wait_for("Type EXIT to return to the door.....")) << t.screen_text();
    ASSERT_TRUE(t.wait_for("sysop>")) << t.screen_text();
    t.type("exit");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Press any key to Continue...")) << t.screen_text();
    EXPECT_EQ(t.screen_text().find("Of these, you need LHA.EXE"), std::string::npos) << "Alt-D answered the prompt";
    t.keys("Escape");
    EXPECT_TRUE(t.wait_for("Of these, you need LHA.EXE")) << t.screen_text();
    t.keys("F9");
    // The sysop's screen in its order: the logon, the shell, then what
    // follows the door, nothing written over.
    const std::string after = ended(t, "0");
    const size_t logon = after.find("Please enter your name: Keys"), shell = after.find("sysop> exit"),
                 restored = after.find("TTY-RESTORED");
    ASSERT_NE(logon, std::string::npos) << after;
    ASSERT_NE(shell, std::string::npos) << after;
    EXPECT_LT(logon, shell) << after;
    EXPECT_LT(shell, restored) << after;
}

INSTANTIATE_TEST_SUITE_P(Term, SysopKeys, ::testing::Values("tmux-256color", "xterm-256color"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

}  // namespace
