// The shell and the chat start from the sysop's keyboard only: the bytes a
// caller's terminal sends for Alt-D and F10 are ordinary input everywhere.
#include <string>

#include "door/chat.h"
#include "door/display.h"
#include "door/input.h"
#include "door/output.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/sim_fixture.h"

namespace {

// Sends the caller's byte sequences for Alt-D and F10 to a key read, the more-prompt, the running
// chat and the tutorial, and checks that neither a shell nor a chat starts. The bytes arrive
// through the simulated port, at once or at a set time, and the evidence is the shell's run count
// and the text sent back.
const std::string ALT_D = "\x1b" "d";
// This literal needs no split, as [ is no hex digit; in ALT_D an unsplit d would be read as part
// of the hex escape.
const std::string F10 = "\x1b[21~";

class CallerKeys : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        sim_shell(SimShell::ON);  // the sysop's own Alt-D would run it
        door.baud_rate = 2400;
        door.ansi = 1;
        com_open(1);
    }
    void expect_neither_started(const std::string& sent)
    {
        EXPECT_EQ(sim_shell_runs(), 0);
        EXPECT_EQ(sent.find("dropped to DOS"), std::string::npos);
        EXPECT_EQ(sent.find("Chat mode entered"), std::string::npos);
    }
};

TEST_F(CallerKeys, AtAPromptTheyAreKeys)
{
    sim_uart_receive(ALT_D + F10);
    std::string got;
    // One read for each byte, 2 + 5 = 7 in all; a sequence folded into a single key would change
    // the result.
    for (size_t i = 0; i < ALT_D.size() + F10.size(); i++)
        got += char(door_getch());
    EXPECT_EQ(got, ALT_D + F10);
    expect_neither_started(sim_uart_sent());
    EXPECT_EQ(in_chat, 0);
}

TEST_F(CallerKeys, AtTheMorePromptTheyAreNoAnswer)
{
    TempDir dir;
    std::string text;
    for (int i = 1; i <= 30; i++)
        text += "line " + std::to_string(i) + "\n";
    const std::string path = dir.write("long.asc", text);
    sim_at(1000, [] { sim_uart_receive(ALT_D + F10); });
    sim_at(2000, [] { sim_uart_receive("\r"); });
    door_display_file(path.c_str());
    const std::string sent = sim_uart_sent();
    EXPECT_NE(sent.find("line 30"), std::string::npos) << "Enter went on, after the other keys";
    expect_neither_started(sent);
}

TEST_F(CallerKeys, InsideTheChatTheyAreTyped)
{
    sim_at(100, [] { sim_uart_receive(ALT_D + F10); });
    // Escape from the sysop's own keyboard ends the chat; the two Escape bytes from the caller do
    // not.
    sim_at(1000, [] { sim_push_key(0x011B); });
    chat_mode();
    const std::string sent = sim_uart_sent();
    EXPECT_EQ(sim_shell_runs(), 0);
    std::string echoed;
    for (char ch : ALT_D + F10)
        echoed += "\x1b[0;1;36;40m" + std::string(1, ch);
    EXPECT_NE(sent.find(echoed), std::string::npos) << "shown and sent back like any other bytes";
    // First and last occurrence coincide only when the message was not repeated.
    EXPECT_EQ(sent.find("Chat mode entered"), sent.rfind("Chat mode entered")) << "no second chat";
}

// The whole tutorial, every prompt answered with the two sequences.
TEST_F(CallerKeys, ThroughTheWholeTutorial)
{
    // Spreads the answers from 1500 to 12000 ms, so that later prompts get theirs too.
    for (int at = 1; at <= 8; at++)
        sim_at(at * 1500, [] { sim_uart_receive(ALT_D + F10); });
    const ChildResult r = run_child([] { show_banner(); });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.sent.find("happy archiving"), std::string::npos);
    EXPECT_EQ(r.console.find("Type EXIT"), std::string::npos);
    EXPECT_EQ(r.sent.find("dropped to DOS"), std::string::npos);
    EXPECT_EQ(r.sent.find("Chat mode entered"), std::string::npos);
}

}  // namespace
