// The sysop's terminal resized while the door waits for a held line and
// during the chat: the caller's stream is untouched, and once the terminal
// is big enough again the sysop sees what the caller sees.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/remote_caller.h"
#include "tests/support/tutorial_stream.h"

namespace {

const std::string PROMPT = "Press any key to Continue...";

class Resized : public RemoteCaller {
protected:
    // Larger, too small, and back to 80 x 25, each seen by the door.
    void resize_about()
    {
        sysop->resize(100, 30);
        ASSERT_TRUE(sysop->wait_for("[HOME] For Help")) << sysop->screen_text();
        sysop->resize(60, 20);
        ASSERT_TRUE(sysop->wait_for("Terminal too small: needs 80 x 24, is 60 x 20")) << sysop->screen_text();
        sysop->resize(80, 25);
        ASSERT_TRUE(sysop->wait_for("[HOME] For Help")) << sysop->screen_text();
    }
    void end_with_f9()
    {
        sysop->keys("F9");
        ASSERT_TRUE(sysop->wait_dead()) << sysop->screen_text();
        const std::string after = sysop->history_text();
        EXPECT_NE(after.find("TTY-RESTORED"), std::string::npos) << after;
        EXPECT_NE(after.find("EXIT=0"), std::string::npos) << after;
    }
};

// The caller's XOFF, sent while the door waits for the RIPscrip reply,
// holds the first page; the resizes happen while it is held.
TEST_F(Resized, WhileOutputIsHeld)
{
    start(door_sys("COM1:", "9600"));
    until("\x1b[!");
    caller.write_all("\x13");
    resize_about();
    EXPECT_EQ(caller.read_for(0.3), "") << "the first page is held";
    caller.write_all("\x11");
    until(PROMPT);
    EXPECT_EQ(received, stream_banner(true) + stream_help1("Sysop Sam", true) + "\x1b[0;1;37;40m" + PROMPT);
    expect_sysop_sees_what_caller_sees("after the resizes");
    end_with_f9();
}

TEST_F(Resized, DuringTheChat)
{
    start(door_sys("COM1:", "9600"));
    until(PROMPT);
    sysop->keys("F10");
    until("Chat mode entered..........\n\r\n\r");
    caller.write_all("abc");
    until("c");
    resize_about();
    caller.write_all("def");
    until("f");
    ASSERT_TRUE(sysop->wait_for("abcdef")) << sysop->screen_text();
    expect_sysop_sees_what_caller_sees("in the chat, after the resizes");
    sysop->keys("Escape");
    until("Chat mode ended..........");
    end_with_f9();
}

}  // namespace
