// A remote caller on a pseudo-terminal, the sysop's screen in tmux: the
// caller's byte stream, and the sysop seeing what the caller sees.
#include <gtest/gtest.h>

#include <string>
#include <termios.h>

#include "tests/e2e/remote_caller.h"
#include "tests/support/tutorial_stream.h"

namespace {

const std::string bin = KELVANE_BIN;

class Remote : public RemoteCaller {};

TEST_F(Remote, TheWholeTutorialOverTheLine)
{
    start(door_sys("COM1", "2400"), "19200");
    until("\x1b[!");
    until("Press any key to Continue...");
    EXPECT_EQ(received, stream_banner(true) + stream_help1("Sysop Sam", true) + "\x1b[0;1;37;40mPress any key to Continue...");
    expect_sysop_sees_what_caller_sees("first prompt");
    const auto rows = sysop->rows();
    EXPECT_EQ(rows[23].substr(0, 12), " Jane Caller");
    EXPECT_EQ(rows[24].find("(2400)"), 51u) << "the drop file's speed on the bar";
    termios t;
    ASSERT_EQ(tcgetattr(caller.master, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B19200) << "the line runs at the locked speed";

    caller.write_all("x");
    until("I hope you enjoyed this little tutorial!\n\r\n\r\x1b[0;1;37;40mPress any key to Continue...");
    expect_sysop_sees_what_caller_sees("second prompt");
    caller.write_all("\r");
    until("\x1b[0;37;40m");
    ASSERT_TRUE(sysop->wait_dead());
    EXPECT_EQ(received, stream_banner(true) + stream_help1("Sysop Sam", true) + stream_continue(true) +
                            stream_help2(true) + stream_continue(true) + stream_closing(true));
    const std::string console = sysop->history_text();
    EXPECT_NE(console.find("EXIT=0"), std::string::npos) << console;
    EXPECT_EQ(console.find("Carrier Lost"), std::string::npos);
}

TEST_F(Remote, PlainCallerWhoAnswersRipscripGetsTheWelcomeScreen)
{
    start(door_sys("COM1:", "9600", "NG"));
    dir.write("welcome.ans", "\x1b[1;33mWELCOME \xdb\xdb\n");
    until("\x1b[!");
    EXPECT_EQ(received, stream_banner(false));
    caller.write_all("RIPSCRIP015400");
    until("Press any key to Continue...");
    EXPECT_EQ(received.substr(stream_banner(false).size()), on_line("\x1b[1;33mWELCOME \xdb\xdb\n") +
                                                                 "\x1b[0;1;37;40mPress any key to Continue...");
    expect_sysop_sees_what_caller_sees("welcome screen");
    caller.write_all("a");
    until("Many people ask why");
    EXPECT_NE(received.find("\x1b[0;1;36;40m\n\rMany people ask why"), std::string::npos)
        << "treated as an ANSI caller from then on";
}

TEST_F(Remote, ReplyThatIsNotRipscripIsKeptForThePrompt)
{
    start(door_sys("COM1:", "9600"));
    until("\x1b[!");
    caller.write_all("RIPXy");
    until("Press any key to Continue...");
    until("I hope you enjoyed");  // the queued "y" answered the first prompt
    caller.write_all("z");
    until("\x1b[0;37;40m");
    ASSERT_TRUE(sysop->wait_dead());
    EXPECT_NE(sysop->history_text().find("EXIT=0"), std::string::npos);
}

TEST_F(Remote, HangingUpEndsTheDoor)
{
    start(door_sys("COM1:", "2400"));
    until("Press any key to Continue...");
    caller.hang_up();
    ASSERT_TRUE(sysop->wait_dead()) << sysop->screen_text();
    const std::string console = sysop->history_text();
    EXPECT_NE(console.find("Carrier Lost!!!!!"), std::string::npos) << console;
    EXPECT_NE(console.find("EXIT=0"), std::string::npos) << console;
}

TEST_F(Remote, DeadDeviceEndsStartUp)
{
    start(door_sys("COM1:", "2400"), "0", "/dev/nonexistent-tty");
    ASSERT_TRUE(sysop->wait_dead());
    const std::string console = sysop->history_text();
    EXPECT_NE(console.find("\u25a0 ERROR: Unable to open serial device /dev/nonexistent-tty for COM1 "
                           "(set KELVANE_COM1 to name another)!"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("EXIT=1"), std::string::npos);
}


// The bundled samples start as their README rows say.
TEST(Samples, RemoteCallersOnCom1)
{
    for (const char* family : {"gap", "rbbs"}) {
        PtyPair caller;
        Tmux sysop("cd " + shell_quote(std::string(SOURCE_DIR) + "/examples/" + family + "/remote") +
                   " && KELVANE_COM1=" + shell_quote(caller.slave) + " " + shell_quote(bin) + " door.cfg; echo EXIT=$?");
        const std::string got = caller.read_for(10, "Press any key to Continue...");
        EXPECT_NE(got.find("\x1b[0;1;36;40m\n\rMany people ask why Sysop Sam"), std::string::npos) << family;
        EXPECT_TRUE(sysop.wait_for("(38400)")) << family;
        caller.hang_up();
        ASSERT_TRUE(sysop.wait_dead()) << family;
        EXPECT_NE(sysop.history_text().find("Carrier Lost!!!!!"), std::string::npos) << family;
    }
}

TEST(Samples, LocalLogonsFromTheDropFile)
{
    for (const char* family : {"gap", "rbbs"}) {
        Tmux sysop("cd " + shell_quote(std::string(SOURCE_DIR) + "/examples/" + family + "/local") + " && " +
                   shell_quote(bin) + " door.cfg; echo EXIT=$?");
        ASSERT_TRUE(sysop.wait_for("Press any key to Continue...")) << family << sysop.screen_text();
        EXPECT_NE(sysop.screen_text().find("(LOCAL)"), std::string::npos) << family;
        sysop.keys("F9");
        ASSERT_TRUE(sysop.wait_dead()) << family;
        EXPECT_NE(sysop.history_text().find("EXIT=0"), std::string::npos) << family;
    }
}

}  // namespace
