// A caller whose terminal speaks UTF-8 and clears as xterm does: the door
// adapts its line, and the caller's screen, rendered by the emulator as
// xterm would show it, is the sysop's rows 1-23 at every prompt.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/remote_caller.h"

namespace {

class Utf8Caller : public RemoteCaller {
protected:
    void SetUp() override { utf8_xterm = true; }
};

const std::string env = "KELVANE_CHARSET=utf-8 KELVANE_TERM=xterm";

TEST_F(Utf8Caller, TheWholeTutorialLooksAsOnTheSysopsScreen)
{
    dir.write("welcome.ans", "\x1b[1;33m\xc9\xcd\xcd\xbb \x82" "t\x82 \x84 \x87" "a \xb0\xb1\xb2\xdb\n\xc8\xcd\xcd\xbc\n");
    start(door_sys("COM1", "38400"), "0", "", env);
    until("\x1b[!");
    caller.write_all("RIPSCRIP015400");
    until("Press any key to Continue...");
    EXPECT_NE(received.find("╔══╗ été ä ça ░▒▓█"), std::string::npos) << "CP437 went out as UTF-8";
    EXPECT_EQ(received.find('\xc9'), std::string::npos) << "no CP437 byte on the line";
    expect_sysop_sees_what_caller_sees("welcome screen");
    caller.write_all("\xc3\xa9");  // é: one key
    until("Press any key to Continue...");
    expect_sysop_sees_what_caller_sees("help page 1");
    EXPECT_NE(received.find("\x1b[2J\x1b[H"), std::string::npos) << "each clear also homes the cursor";
    caller.write_all("x");
    until("I hope you enjoyed this little tutorial!");
    until("Press any key to Continue...");
    expect_sysop_sees_what_caller_sees("help page 2");
    caller.write_all("\r");
    ASSERT_TRUE(sysop->wait_dead());
    EXPECT_NE(sysop->history_text().find("EXIT=0"), std::string::npos);
}

TEST_F(Utf8Caller, PlainCallersFormFeedIsAClear)
{
    start(door_sys("COM1", "38400", "NG"), "0", "", env);
    until("\x1b[!");
    caller.write_all("x");
    until("Press any key to Continue...");
    EXPECT_EQ(received.find('\f'), std::string::npos) << "a form feed goes out as a clear";
    expect_sysop_sees_what_caller_sees("help page 1");
    caller.write_all("x");
    until("I hope you enjoyed this little tutorial!");
    until("Press any key to Continue...");
    expect_sysop_sees_what_caller_sees("help page 2");
    caller.write_all("\r");
    ASSERT_TRUE(sysop->wait_dead());
}

TEST_F(Utf8Caller, UnknownCharsetIsRefusedAtStartUp)
{
    start(door_sys("COM1", "38400"), "0", "", "KELVANE_CHARSET=latin1");
    ASSERT_TRUE(sysop->wait_dead());
    const std::string console = sysop->history_text();
    EXPECT_NE(console.find("KELVANE_CHARSET=latin1 is not cp437, utf-8 or auto"), std::string::npos) << console;
    EXPECT_NE(console.find("EXIT=1"), std::string::npos) << console;
}

}  // namespace

namespace {

// What the caller types in UTF-8 reaches the door as CP437: the sysop sees
// it, and its echo goes back as UTF-8; a sequence split across two writes
// is one character, and XOFF between characters still holds the line.
TEST_F(Utf8Caller, TypedCharactersInTheChatBothWays)
{
    start(door_sys("COM1", "38400"), "0", "", env);
    until("\x1b[!");
    caller.write_all("x");
    until("Press any key to Continue...");
    sysop->keys("F10");
    until("Chat mode entered..........");
    caller.write_all("\xc3\xa7" "a \xe2\x95");  // "ça ", then half of "╔"
    usleep(20000);  // a read of its own, well within the time a sequence is given
    caller.write_all("\x94 \xe2\x82\xac!");    // its other half, then "€", which CP437 has not
    until("!");
    std::string text;  // the echo without its colours
    for (size_t i = 0; i < received.size(); i++) {
        if (received[i] == '\x1b')
            i = received.find('m', i);
        else
            text += received[i];
    }
    EXPECT_NE(text.find("ça ╔ ?!"), std::string::npos) << "the echo, as UTF-8: " << text;
    EXPECT_TRUE(sysop->wait_for("ça ╔ ?!")) << sysop->screen_text();
    caller.write_all("\x13");  // XOFF
    sysop->type("held");
    EXPECT_EQ(caller.read_for(1, "held").find("held"), std::string::npos) << "nothing passes the XOFF";
    caller.write_all("\x11");  // XON
    until("d");
    sysop->keys("F9");
    ASSERT_TRUE(sysop->wait_dead());
}

}  // namespace
