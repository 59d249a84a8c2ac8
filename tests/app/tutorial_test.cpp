// The tutorial as a caller meets it, on the simulated PC.
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "door/startup.h"
#include "platform/dos.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/tutorial_stream.h"

namespace {

// Runs the tutorial from show_banner to its end under run_child, then checks the exit code, the
// bytes sent to the port and the console text. A test may first write screen files into the
// fixture's directory, which becomes the child's working directory. The caller's bytes, local keys
// and loss of carrier are queued with sim_at before show_banner is called, since the test body
// gets no turn while the tutorial runs. Expected streams are put together from the stream_
// helpers, with one continue prompt after each page.
const std::string CONTINUE = stream_continue(true);
const std::string SYSOP = "Sysop Sam";

class Tutorial : public SimTest {
protected:
    TempDir dir;
    // A remote caller whose bytes arrive one at each scheduled second.
    // A reply to the query arrives during its pause.
    ChildResult run(const std::string& caller_keys, int16_t ansi = 1, const std::string& reply = "",
                    const std::function<void()>& more = [] {})
    {
        return run_child([&] {
            if (chdir(dir.path().c_str()) != 0)
                abort();
            strcpy(door.sysop_name, "Sysop Sam");
            strcpy(door.door_name, "Kelvane v2.01");
            door.baud_rate = 2400;
            door.ansi = ansi;
            // Opened before any byte is due: com_open throws away a byte waiting in the UART and
            // empties the ring.
            com_open(1);
            atexit(door_exit_handler);
            if (!reply.empty())
                sim_at(700, [reply] { sim_uart_receive(reply); });
            // Times are in milliseconds: "ab" puts 'a' at 2000 and 'b' at 4000. k is captured by
            // value because the event fires after this loop has ended.
            for (size_t i = 0; i < caller_keys.size(); i++) {
                const char k = caller_keys[i];
                sim_at(int64_t(2000 * (i + 1)), [k] { sim_uart_receive(std::string(1, k)); });
            }
            // Extra events join the queue here, inside the child and before the tutorial starts.
            more();
            show_banner();
        });
    }
};

TEST_F(Tutorial, AnsiCallerGetsTheWholeStream)
{
    // Two keys for two continue prompts, one after each help page.
    const ChildResult r = run("ab");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sent, stream_banner(true) + stream_help1(SYSOP, true) + CONTINUE + stream_help2(true) + CONTINUE +
                          stream_closing(true));
}

TEST_F(Tutorial, PlainCallerGetsNoColourAndNoLeadingNewline)
{
    const ChildResult r = run("ab", 0);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sent, stream_banner(false) + stream_help1(SYSOP, false) + stream_continue(false) +
                          stream_help2(false) + stream_continue(false) + stream_closing(false));
}

TEST_F(Tutorial, RipscripReplyInAnyCaseIsDetected)
{
    // No .rip or .ans stands beside these two, so a RIPscrip caller falls back to the .asc. With
    // the welcome screen shown there are three prompts, hence the three keys below.
    dir.write("welcome.asc", "WELCOME\n");
    dir.write("help1.asc", "HELP ONE\n");
    dir.write("help2.rip", "HELP TWO RIP\n");
    const ChildResult r = run("abc", 0, "ripscrip015400");
    EXPECT_EQ(r.exit_code, 0);
    const size_t query = r.sent.find("\x1b[!");
    ASSERT_NE(query, std::string::npos);
    // The 3 skips the query itself, ESC [ !. The caller began as plain, yet the prompts and the
    // closing are expected in their ANSI form. Each "\n" of a file goes out as "\n\r".
    EXPECT_EQ(r.sent.substr(query + 3),
              "WELCOME\n\r" + CONTINUE + "HELP ONE\n\r" + CONTINUE + "HELP TWO RIP\n\r" + CONTINUE +
                  stream_closing(true))
        << "a plain caller who answers is a RIPscrip and ANSI caller from then on";
}

TEST_F(Tutorial, PartialReplyStaysQueuedForTheNextRead)
{
    // The caller has ANSI and the file exists, so it is the failed reply alone that keeps it off
    // the line.
    dir.write("welcome.ans", "NEVER\n");
    const ChildResult r = run("b", 1, "RIPXq");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sent.find("NEVER"), std::string::npos) << "no welcome screen without RIPscrip";
    EXPECT_NE(r.sent.find("\x1b[0;1;36;40m\n\rMany people"), std::string::npos);
    // "q" answered the first prompt, "b" the second; the run ended after it.
    EXPECT_NE(r.sent.find(" Thanks for learning"), std::string::npos);
}

TEST_F(Tutorial, ScreenFileChainsByTerminal)
{
    // help1 has no .ans, so the ANSI caller must pass over the .rip and land on the .asc. help2
    // has nothing but an .ans, so the plain caller gets the built-in second page, the one that
    // names LHA.EXE.
    dir.write("help1.rip", "RIP ONE\n");
    dir.write("help1.asc", "ASC ONE\n");
    dir.write("help2.ans", "ANS TWO\n");
    ChildResult r = run("ab", 1);
    EXPECT_NE(r.sent.find("ASC ONE"), std::string::npos) << "an ANSI caller's chain has no .rip";
    EXPECT_NE(r.sent.find("ANS TWO"), std::string::npos);
    r = run("ab", 0);
    EXPECT_NE(r.sent.find("ASC ONE"), std::string::npos);
    EXPECT_EQ(r.sent.find("ANS TWO"), std::string::npos) << "a plain caller sees only .asc";
    EXPECT_NE(r.sent.find("Of these, you need LHA.EXE"), std::string::npos);
}

TEST_F(Tutorial, ExtendedKeyIsNotALetterOfTheReply)
{
    // The key is pushed at 600 ms and the caller's bytes come at 700. A comparison of low bytes
    // alone would read 'R' and then "IPSCRIP", and would show this file.
    dir.write("welcome.asc", "WELCOME\n");
    // Ins is 256 + 0x52, whose low byte is 'R'; the caller's "IPSCRIP..." follows.
    const ChildResult r = run("ab", 1, "IPSCRIP015400", [] { sim_at(600, [] { sim_push_key(0x5200); }); });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sent.find("WELCOME"), std::string::npos) << "not taken for a RIPscrip reply";
}

// Only a regular file is a screen file: a FIFO would block the open, a
// device such as /dev/zero would stream to the caller for ever.
class TutorialSpecialScreen : public Tutorial, public ::testing::WithParamInterface<const char*> {};

TEST_P(TutorialSpecialScreen, CountsAsMissing)
{
    const std::string kind = GetParam();
    const std::string path = dir.path() + "/help1.ans";
    // A directory can be made on every system the tests run on; the other two kinds need a POSIX
    // file system, and the test is skipped without one.
    if (kind == "directory")
        dir.mkdir("help1.ans");
    else if (!posix_file_system())
        GTEST_SKIP() << "no FIFOs or device links here";
    else
        ASSERT_TRUE(make_special_file(path, kind));
    // An ANSI caller's chain tries .ans before .asc, so this text shows that the special file was
    // passed over.
    dir.write("help1.asc", "ASC ONE\n");
    const ChildResult r = run("ab", 1);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.sent.find("ASC ONE"), std::string::npos) << "the next file of the chain";
}

INSTANTIATE_TEST_SUITE_P(Kinds, TutorialSpecialScreen, ::testing::Values("directory", "fifo", "dev_zero"));

// A screen file whose reading fails part-way is shown as far as it was read,
// and the tutorial goes on; one that is there but does not open counts as
// missing.
TEST_F(Tutorial, ScreenFileThatFailsToReadOrToOpen)
{
    dir.write("help1.ans", "HELP ONE, THE PAGE\n");
    // The fault goes by the upper-case name although the file is written in lower case. Eight
    // bytes are exactly "HELP ONE": the comma and the rest of the line are lost, and the prompt
    // follows with no line break between.
    sim_file_fault("HELP1.ANS", SimFileFault::READ_ERROR, 8);
    ChildResult r = run("ab", 1);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sent, stream_banner(true) + "HELP ONE" + CONTINUE + stream_help2(true) + CONTINUE +
                          stream_closing(true));
    dir.write("help1.asc", "ASC ONE\n");
    // The .ans still exists but cannot be opened now, so the .asc written above takes its place.
    sim_file_fault("HELP1.ANS", SimFileFault::UNOPENABLE);
    r = run("ab", 1);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.sent.find("ASC ONE"), std::string::npos) << "the next file of the chain";
    EXPECT_EQ(r.sent.find("HELP ONE"), std::string::npos);
}

TEST_F(Tutorial, ContinuePromptTakesAnExtendedKey)
{
    const ChildResult r = run_child([] {
        strcpy(door.door_name, "Kelvane v2.01");
        atexit(door_exit_handler);
        sim_at(2000, [] { sim_push_key(0x4800); });  // Up
        sim_at(4000, [] { sim_push_key(0x5000); });  // Down
        // A marker: had either arrow key been ignored, the door would still be waiting at 9000 ms
        // and this text would spoil the exact console match below.
        sim_at(9000, [] { dos_console_write("still waiting", 13); });
        show_banner();
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.console, "Kelvane: the session ended: the end of the tutorial (exit code 0)\n")
        << "both prompts were answered and the tutorial ended";
    EXPECT_EQ(r.sent, "") << "a local session sends nothing to the port";
}

TEST_F(Tutorial, LocalQueryShowsNothing)
{
    const ChildResult r = run_child([] {
        sim_at(2000, [] {  // at the first prompt: the banner rows as the sysop sees them
            // Read inside the child while the first prompt waits, and passed out through the
            // console. The console text therefore begins with the first cell of row 3.
            const std::string third = sim_row_text(3);
            dos_console_write(third.c_str(), third.size());
            sim_push_text("a");
        });
        sim_at(4000, [] { sim_push_text("b"); });
        show_banner();
    });
    EXPECT_EQ(r.console.substr(0, 1), " ") << "ESC [ ! painted nothing on row 3";
    EXPECT_EQ(r.console.find('!'), std::string::npos);
}

}  // namespace

// The carrier lost while the door waits for the caller ends the door at
// once, with its message, wherever it waits.
struct CarrierCase {
    const char* name;
    // Simulated time at which DCD drops.
    int64_t lost_ms;
    // Tested for null and nothing else: "yes" asks for the long page and is not its text.
    const char* help1;  // null: none
    const char* sent_last;  // what the caller saw last
};

class TutorialCarrier : public Tutorial, public ::testing::WithParamInterface<CarrierCase> {};

TEST_P(TutorialCarrier, LostWhileWaitingEndsTheDoor)
{
    const CarrierCase& c = GetParam();
    if (c.help1) {
        std::string page;
        // Thirty lines do not fit on one screen, so the page stops at the more prompt.
        for (int i = 1; i <= 30; i++)
            page += "help line " + std::to_string(i) + "\n";
        dir.write("help1.ans", page);
    }
    const int64_t lost = c.lost_ms;
    // The caller sends no byte at all, so no wait can end by a key.
    const ChildResult r = run("", 1, "", [lost] { sim_at(lost, [] { sim_uart_set_dcd(false); }); });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.console, "\nCarrier Lost!!!!!\n\a\aKelvane: the session ended: carrier lost (exit code 0)\n");
    const std::string last = c.sent_last;
    ASSERT_GE(r.sent.size(), last.size());
    EXPECT_NE(r.sent.find(last), std::string::npos) << r.sent;
    EXPECT_EQ(r.sent.find("Of these, you need LHA.EXE"), std::string::npos) << "the tutorial did not go on";
    // Both times are on the simulated clock. The bound leaves room for one pass of a wait but not
    // for a time-out.
    EXPECT_LE(r.ended_ms - lost, 2000) << "noticed at once, not at the inactivity limit";
}

// At 300 ms the pause after the query is still running, as a reply at 700 ms is still in time. By
// 5000 ms the door stands at its first prompt: the more prompt when help1 is long, the continue
// prompt otherwise.
INSTANTIATE_TEST_SUITE_P(Waits, TutorialCarrier, ::testing::Values(
    CarrierCase{"ripscrip_reply", 300, nullptr, "\x1b[!"},
    CarrierCase{"continue_prompt", 5000, nullptr, "Press any key to Continue..."},
    CarrierCase{"more_prompt", 5000, "yes", "<N>onstop or <ENTER> for more? "}),
    [](const auto& info) { return std::string(info.param.name); });
