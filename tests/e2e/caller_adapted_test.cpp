// Callers whose terminals are not a BBS terminal, with the real door: a
// UTF-8 caller sees every glyph the sysop sees (the sample screens'
// control-code glyphs included), a terminal that does not wrap gets the
// rebuilt screen row by row, and KELVANE_TERM=auto tells each kind of
// caller apart from its answer to one question. The caller's screen,
// rendered by a real terminal emulator, is the sysop's at every prompt.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/remote_caller.h"

namespace {

const std::string PROMPT = "Press any key to Continue...";
const std::string UTF8_XTERM = "KELVANE_CHARSET=utf-8 KELVANE_TERM=xterm";
// A shell the sysop has allowed, with a prompt of its own and no start-up file.
const std::string SHELL = "KELVANE_SHELL=/bin/sh SHELL=/bin/sh ENV= PS1='sysop> '";

std::string sample(const std::string& name)
{
    std::ifstream f(std::string(SOURCE_DIR) + "/examples/screens/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class Adapted : public RemoteCaller {
protected:
    void with_sample_screens()
    {
        for (const char* name : {"help1.ans", "help1.asc", "help2.ans", "help2.asc"})
            dir.write(name, sample(name));
    }
    // The rebuild that ends a chat or a shell: the clear, the rows, the
    // blank and backspace and the cursor put back.
    void until_rebuilt()
    {
        until("\x1b[2J");
        until(" \b\x1b[");
        until("H");
    }
    void chat_and_back(const char* where)
    {
        sysop->keys("F10");
        until("Chat mode entered..........");
        sysop->type("Hello");
        until("o");
        sysop->keys("Escape");
        until("Chat mode ended..........");
        until_rebuilt();
        expect_sysop_sees_what_caller_sees(where);
    }
    void shell_and_back(const char* where)
    {
        sysop->keys("M-d");
        until("Your sysop has dropped to DOS.....");
        ASSERT_TRUE(sysop->wait_for("sysop>")) << sysop->screen_text();
        sysop->type("exit");
        sysop->keys("Enter");
        until_rebuilt();
        expect_sysop_sees_what_caller_sees(where);
    }
    // The door's question about the cursor, answered as the caller's
    // terminal (rendered in its mode) would: where its cursor is then.
    void answer_the_question(const std::string& before = "", const std::string& split = "")
    {
        until("\x1b[6n");
        int row = 0, col = 0;
        caller_screen(received.substr(0, matched), &row, &col);
        const std::string answer = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "R";
        if (split.empty()) {
            caller.write_all(before + answer);
            return;
        }
        const size_t cut = answer.find(split);
        caller.write_all(before + answer.substr(0, cut));
        usleep(50000);
        caller.write_all(answer.substr(cut));
    }
    void to_the_end()
    {
        caller.write_all("x");
        until("I hope you enjoyed this little tutorial!");
        until(PROMPT);
        expect_sysop_sees_what_caller_sees("help page 2");
        caller.write_all("\r");
        ASSERT_TRUE(sysop->wait_dead());
        EXPECT_NE(sysop->history_text().find("EXIT=0"), std::string::npos) << sysop->history_text();
    }
};

TEST_F(Adapted, Utf8CallerSeesTheSampleScreensGlyphForGlyphBeforeAndAfterAChatAndAShell)
{
    utf8_xterm = true;
    with_sample_screens();
    start(door_sys("COM1", "38400"), "0", "", UTF8_XTERM + " " + SHELL);
    until("\x1b[!");
    caller.write_all("x");  // no RIPscrip
    until(PROMPT);
    EXPECT_NE(received.find("►"), std::string::npos) << "0x10 as its glyph";
    EXPECT_EQ(received.find('\x10'), std::string::npos) << "not as a control code";
    expect_sysop_sees_what_caller_sees("help page 1");
    chat_and_back("after the chat");
    shell_and_back("after the shell");
    caller.write_all("x");
    until("Happy archiving!");
    until(PROMPT);
    EXPECT_NE(received.find("Happy archiving! ☺"), std::string::npos) << "0x01 as its glyph";
    expect_sysop_sees_what_caller_sees("help page 2");
    chat_and_back("after a chat on page 2");
    caller.write_all("\r");
    ASSERT_TRUE(sysop->wait_dead());
}

// A lone lead byte (Latin-1's é from a caller whose terminal is not UTF-8
// after all) answers the prompt as "?" within a moment, not at the next
// key; the next key answers the next prompt.
TEST_F(Adapted, LoneUtf8LeadByteIsAKeyOfItsOwn)
{
    utf8_xterm = true;
    start(door_sys("COM1", "38400"), "0", "", UTF8_XTERM);
    until("\x1b[!");
    caller.write_all("x");
    until(PROMPT);
    const auto sent = std::chrono::steady_clock::now();
    caller.write_all("\xe9");
    until("I hope you enjoyed this little tutorial!");
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
    until(PROMPT);
    caller.write_all("\r");
    ASSERT_TRUE(sysop->wait_dead());
    EXPECT_NE(sysop->history_text().find("EXIT=0"), std::string::npos) << sysop->history_text();
}

// A terminal with line wrap off (minicom's default) shows the rebuilt
// screen as the sysop does: each row is placed.
TEST_F(Adapted, RebuildRowByRowForATerminalThatDoesNotWrap)
{
    utf8_xterm = true;
    wrap_off = true;
    start(door_sys("COM1", "38400"), "0", "", UTF8_XTERM + " " + SHELL);
    until("\x1b[!");
    caller.write_all("x");
    until(PROMPT);
    expect_sysop_sees_what_caller_sees("help page 1");
    chat_and_back("after the chat");
    shell_and_back("after the shell");
    EXPECT_NE(received.find("\x1b[23;1H"), std::string::npos) << "the last row placed";
    to_the_end();
}

// KELVANE_TERM=auto: a BBS terminal answers that the clear homed the
// cursor, and is served as before; an xterm-like one answers elsewhere,
// and its clears are followed by a home from then on.
TEST_F(Adapted, AutoTellsABbsTerminal)
{
    start(door_sys("COM1", "38400"), "0", "", "KELVANE_TERM=auto " + SHELL);
    answer_the_question();
    EXPECT_NE(received.find("\x1b[2H\x1b[2J\x1b[6n\x1b[H"), std::string::npos)
        << "the charset being the sysop's, the kind's question alone, as BBS terminals know it";
    until("\x1b[!");
    EXPECT_EQ(received.find("\x1b[!\x18"), std::string::npos) << "the query left as a BBS terminal takes it";
    caller.write_all("x");
    until(PROMPT);
    EXPECT_EQ(received.find("1;1R"), std::string::npos) << "the answer is no key, never echoed";
    expect_sysop_sees_what_caller_sees("help page 1");
    const size_t from = received.size();
    chat_and_back("after the chat");
    EXPECT_EQ(received.find("\x1b[2J\x1b[H", from), std::string::npos) << "a BBS terminal's clear needs no home";
    EXPECT_EQ(received.find("\x1b[6n", from), std::string::npos) << "asked once";
    EXPECT_EQ(received.find("\x1b[1;23r"), std::string::npos) << "no region for a terminal not known to take it";
    to_the_end();
}

TEST_F(Adapted, AutoTellsAnXtermLikeTerminal)
{
    utf8_xterm = true;
    start(door_sys("COM1", "38400"), "0", "", "KELVANE_CHARSET=utf-8 KELVANE_TERM=auto " + SHELL);
    answer_the_question();
    until("\x1b[!");
    until("\x18");  // the RIPscrip query closed, as for xterm
    caller.write_all("x");
    until(PROMPT);
    expect_sysop_sees_what_caller_sees("help page 1");
    chat_and_back("after the chat");
    shell_and_back("after the shell");
    EXPECT_NE(received.find("\x1b[2J\x1b[H\x1b[1;23r"), std::string::npos)
        << "clears followed by a home and the window's scroll region";
    to_the_end();
}

// A caller who never answers is a BBS terminal once the bound has passed;
// its keys meanwhile are kept, in order.
TEST_F(Adapted, AutoWithACallerWhoNeverAnswers)
{
    dir.write("welcome.ans", "\x1b[1;33mWELCOME, RIPscrip caller\n");
    start(door_sys("COM1", "38400"), "0", "", "KELVANE_TERM=auto");
    until("\x1b[6n");
    const auto asked = std::chrono::steady_clock::now();
    caller.write_all("RIP");  // typed before the RIPscrip query: kept, in order
    until("\x1b[!");
    caller.write_all("SCRIP015400");
    until(PROMPT);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5)) << "no hang";
    EXPECT_NE(received.find("WELCOME"), std::string::npos) << "the keys answered the RIPscrip query";
    expect_sysop_sees_what_caller_sees("the welcome screen");
    caller.write_all("x");
    until(PROMPT);
    expect_sysop_sees_what_caller_sees("help page 1");
    to_the_end();
}

// An answer that comes after the second is too late to tell anything: the
// caller is a BBS terminal from the bound on, and the answer, xterm's, is
// still no key. The door's own flow sends what it writes at the prompt,
// so nothing else wakes the line's reader in that second.
TEST_F(Adapted, AutoTakesALateAnswerOutAndKeepsTheKind)
{
    start(door_sys("COM1", "38400"), "0", "", "KELVANE_TERM=auto");
    until("\x1b[6n\x1b[H");
    const auto asked = std::chrono::steady_clock::now();
    const size_t after_question = matched;
    until(PROMPT);
    // Half a second past the bound, and as far before the door's next run
    // of output after its pause (help page 1, a second after the question),
    // which would wake the reader too. The door asked before the question
    // came: later still by its clock.
    std::this_thread::sleep_until(asked + std::chrono::milliseconds(1500));
    caller.write_all("\x1b[2;1R");  // xterm's
    received += caller.read_for(1);
    EXPECT_EQ(received.find("Of these, you need LHA.EXE"), std::string::npos) << "the answer is no key";
    chat_and_back("after the chat");
    EXPECT_EQ(received.find("\x1b[2J\x1b[H", after_question), std::string::npos) << "clears stay a BBS terminal's";
    EXPECT_EQ(received.find("\x1b[1;23r", after_question), std::string::npos) << "the region not known to be taken";
    to_the_end();
}

// Keys typed while the answer is awaited, an ESC among them, and the
// answer split across two reads: the keys reach the door, the answer never.
TEST_F(Adapted, AutoKeepsKeysTypedWhileTheAnswerIsAwaited)
{
    utf8_xterm = true;
    dir.write("welcome.ans", "\x1b[1;33mWELCOME, RIPscrip caller\n");
    start(door_sys("COM1", "38400"), "0", "", "KELVANE_CHARSET=utf-8 KELVANE_TERM=auto");
    answer_the_question("RIP", ";");
    until("\x1b[!");
    caller.write_all("SCRIP015400");
    until(PROMPT);
    EXPECT_NE(received.find("WELCOME"), std::string::npos) << "RIP, typed before the answer, kept";
    EXPECT_EQ(received.find("2;1R"), std::string::npos) << "the answer is no key, never echoed";
    EXPECT_NE(received.find("\x1b[!\x18"), std::string::npos) << "the answer taken as xterm's";
    expect_sysop_sees_what_caller_sees("the welcome screen");
    caller.write_all("x");
    until(PROMPT);
    expect_sysop_sees_what_caller_sees("help page 1");
    to_the_end();
}

// --charset auto, as a guest's recipe starts the door: the question tells
// a UTF-8 terminal (xterm-like here) from a CP437 one (a BBS terminal), and
// a screen's box drawing reaches each as the sysop sees it.
class AutoCharset : public Adapted, public ::testing::WithParamInterface<bool> {};

TEST_P(AutoCharset, EachCallerSeesTheBoxDrawingAsTheSysopDoes)
{
    utf8_xterm = GetParam();
    dir.write("help1.ans", "\x1b[1;33m\xc9\xcd\xcd\xcd\xbb\n\xba \x82 \xba\n\xc8\xcd\xcd\xcd\xbc\n");
    start(door_sys("COM1", "38400"), "0", "", "", "door.cfg --term auto --charset auto");
    answer_the_question();
    until("\x1b[!");
    caller.write_all("x");
    until(PROMPT);
    const size_t box = received.find(utf8_xterm ? "╔" : "\xc9");
    EXPECT_NE(box, std::string::npos) << "the sample screen's corner, in the caller's charset";
    EXPECT_EQ(received.find(utf8_xterm ? "\xc9\xcd" : "\xe2\x95\x94"), std::string::npos)
        << "and only in the caller's";
    expect_sysop_sees_what_caller_sees("help page 1");
    chat_and_back("after the chat");
    to_the_end();
}

INSTANTIATE_TEST_SUITE_P(Renderers, AutoCharset, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Utf8Xterm" : "Cp437Bbs"); });

// A caller whose terminal has 25 rows, under --term auto: the door's
// question finds that it takes a scroll region (with --charset auto, by
// trying it; without, an xterm-like terminal is known to), and its screen
// scrolls at row 23 as the sysop's window does, so that the chat and page
// 2, which run past row 23, sit on the same rows on both screens, and the
// two rows below stay blank. At the end the caller has the whole screen
// back.
struct Tall {
    const char* name;
    bool utf8_xterm;
    const char* options;
};
class TallCaller : public Adapted, public ::testing::WithParamInterface<Tall> {};

TEST_P(TallCaller, ScrollsAsTheSysopsWindowDoes)
{
    utf8_xterm = GetParam().utf8_xterm;
    caller_rows = 25;
    start(door_sys("COM1", "38400"), "0", "", "", std::string("door.cfg --term auto ") + GetParam().options);
    answer_the_question();
    until("\x1b[!");
    caller.write_all("x");
    until(PROMPT);
    expect_sysop_sees_what_caller_sees("help page 1");
    sysop->keys("F10");
    until("Chat mode entered..........");
    for (int line = 1; line <= 24; line++) {
        sysop->type("chat line " + std::to_string(line));
        sysop->keys("Enter");
    }
    ASSERT_TRUE(sysop->wait_for("chat line 24")) << sysop->screen_text();
    received += caller.read_for(1);  // each key's colour comes before it: no text to wait for
    expect_sysop_sees_what_caller_sees("in the chat, past row 23");
    sysop->keys("Escape");
    until("Chat mode ended..........");
    until_rebuilt();
    expect_sysop_sees_what_caller_sees("after the chat");
    caller.write_all("x");
    until("I hope you enjoyed this little tutorial!");
    until(PROMPT);
    expect_sysop_sees_what_caller_sees("help page 2");
    caller.write_all("\r");
    until("\x1b[r");
    EXPECT_LT(received.rfind("\x1b[1;23r"), received.rfind("\x1b[r")) << "the whole screen given back last";
    ASSERT_TRUE(sysop->wait_dead());
    EXPECT_NE(sysop->history_text().find("EXIT=0"), std::string::npos) << sysop->history_text();
}

INSTANTIATE_TEST_SUITE_P(Terminals, TallCaller, ::testing::Values(
    Tall{"Utf8Xterm", true, "--charset auto"},
    Tall{"Cp437Bbs", false, "--charset auto"},
    Tall{"Utf8XtermWithTheCharsetGiven", true, "--charset utf-8"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
