// Screen files with the more-prompt every 22 lines.
#include <string>
#include <unistd.h>

#include "door/display.h"
#include "door/input.h"
#include "tests/support/files.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/tutorial_stream.h"

namespace {

// Shows files written to a temporary directory and compares the exact bytes sent, with the
// more-prompt expected after the 22nd line. Answers are queued before the file is shown or arrive
// at a set time while the prompt is waiting. Later tests change the file while it is on display,
// flood the receive ring, or make opening, reading or closing fail. Expected text passes through
// on_line, which gives it the form it has on the line.
const std::string PROMPT = "<N>onstop or <ENTER> for more? ";
// The prompt is 31 characters long, so 31 blanks cover it, and the second return puts the cursor
// where the next line starts.
const std::string ERASER = "\r" + std::string(31, ' ') + "\r";

std::string lines(int from, int to)
{
    std::string s;
    for (int i = from; i <= to; i++)
        s += "line " + std::to_string(i) + "\n";
    return s;
}

class Display : public SimTest {
protected:
    TempDir dir;
    void SetUp() override
    {
        SimTest::SetUp();
        door.baud_rate = 2400;
        com_open(1);
        sim_uart_clear_sent();
    }
    std::string show(const std::string& content, const std::string& keys = "")
    {
        // Queued ahead of the display, so the keys wait until the prompt reads them.
        sim_push_text(keys);
        const std::string path = dir.write("screen.ans", content);
        EXPECT_EQ(door_display_file(path.c_str()), 0);
        // Everything sent since the last clear, so a test that calls show again has to clear the
        // log first.
        return sim_uart_sent();
    }
};

TEST_F(Display, TwentyOneLinesNoPrompt) { EXPECT_EQ(show(lines(1, 21)), on_line(lines(1, 21))); }

TEST_F(Display, TwentyTwoLinesPromptOnceAtTheEnd)
{
    EXPECT_EQ(show(lines(1, 22), "\r"), on_line(lines(1, 22)) + PROMPT + ERASER);
}

TEST_F(Display, TwentyThreeLinesStopAfterTheTwentySecond)
{
    EXPECT_EQ(show(lines(1, 23), "\r"), on_line(lines(1, 22)) + PROMPT + ERASER + on_line(lines(23, 23)));
    EXPECT_EQ(sim_row_text(21).substr(0, 8), "line 22 ");
    EXPECT_EQ(sim_row_text(22).substr(0, 8), "line 23 ") << "written where the prompt stood, then scrolled";
}

TEST_F(Display, OtherKeysAreIgnoredUntilEnterOrN)
{
    // Queued before the text keys, so the prompt meets Up, blank, Y and y before Enter and must
    // consume each without an answer.
    sim_push_key(0x4800);  // Up, an extended key
    EXPECT_EQ(show(lines(1, 23), " Yy\r"), on_line(lines(1, 22)) + PROMPT + ERASER + on_line(lines(23, 23)));
    EXPECT_EQ(sim_keys_waiting(), 0u);
}

TEST_F(Display, NonstopForTheRestOfTheFile)
{
    for (const char* answer : {"n", "N"}) {
        sim_uart_clear_sent();
        EXPECT_EQ(show(lines(1, 100), answer), on_line(lines(1, 22)) + PROMPT + ERASER + on_line(lines(23, 100)))
            << answer;
    }
}

TEST_F(Display, CallersKeyAnswersToo)
{
    sim_uart_receive("n");
    EXPECT_EQ(show(lines(1, 50)), on_line(lines(1, 22)) + PROMPT + ERASER + on_line(lines(23, 50)));
}

TEST_F(Display, TextModeRules)
{
    // The literal is split because the a of after would otherwise be taken into the hex escape. A
    // newline goes out as linefeed and return.
    EXPECT_EQ(show("a\r\nb\x1a" "after\n"), "a\n\rb") << "CR dropped, Ctrl-Z ends the file";
    sim_uart_clear_sent();
    EXPECT_EQ(show("last line without newline"), "last line without newline");
    sim_uart_clear_sent();
    EXPECT_EQ(show(""), "");
    sim_uart_clear_sent();
    // The two parts hold 21 + 1 = 22 lines, enough for the prompt only if the count runs on across
    // the clear.
    EXPECT_EQ(show("\x1b[2J" + lines(1, 21) + "\x1b[2J" + lines(22, 22), "\r"),
              on_line("\x1b[2J" + lines(1, 21) + "\x1b[2J" + lines(22, 22)) + PROMPT + ERASER)
        << "a clear does not reset the count";
}

TEST_F(Display, MissingOrUnreadableFileSendsNothing)
{
    EXPECT_EQ(door_display_file((dir.path() + "/nope.ans").c_str()), 0);
    dir.mkdir("adir");
    // A directory stands in for a name that exists but cannot be read as a file.
    EXPECT_EQ(door_display_file((dir.path() + "/adir").c_str()), 0);
    EXPECT_EQ(sim_uart_sent(), "");
}

TEST_F(Display, EachFileStartsAFreshCount)
{
    const std::string a = dir.write("a.asc", lines(1, 15));
    // Two files of 15 lines make 30, so a count carried over would bring up a prompt in the
    // second.
    door_display_file(a.c_str());
    door_display_file(a.c_str());
    EXPECT_EQ(sim_uart_sent(), on_line(lines(1, 15)) + on_line(lines(1, 15)));
}

TEST_F(Display, SysopKeysAtThePromptAreNotAnswers)
{
    sim_push_key(0x4100);  // F7
    EXPECT_EQ(show(lines(1, 22), "\r"), on_line(lines(1, 22)) + PROMPT + ERASER);
    // F7 did its own work on the time left, and the prompt went on waiting for Enter.
    EXPECT_EQ(door.minutes_allowed, 65);
}

// A flood from the caller fills the ring to capacity and beyond while the
// file is shown: the bytes that found room wait, the rest are dropped, and
// the prompt still takes the answer that comes once there is room.
class DisplayFlood : public Display, public ::testing::WithParamInterface<int> {};

TEST_P(DisplayFlood, RingFullDuringTheFile)
{
    const int bytes = GetParam();
    sim_at(100, [bytes] { sim_uart_receive(std::string(size_t(bytes), 'x')); });
    // Late enough for the prompt to have read the stored x bytes, none of which is an answer, so
    // the n finds room.
    sim_at(60000, [] { sim_uart_receive("n"); });
    EXPECT_EQ(show(lines(1, 60)), on_line(lines(1, 22)) + PROMPT + ERASER + on_line(lines(23, 60)));
    EXPECT_EQ(com_char_ready(), 0) << "the prompt took every byte that was stored";
    sim_uart_receive("after");
    std::string got;
    while (com_char_ready())
        got += char(com_getc());
    EXPECT_EQ(got, "after") << "the ring works on";
}

// One byte below the ring's size, exactly its size, and far beyond it.
INSTANTIATE_TEST_SUITE_P(Bytes, DisplayFlood, ::testing::Values(RING_SIZE - 1, RING_SIZE, 5 * RING_SIZE));

// A file that grows or shrinks while it is shown ends where the reading
// finds its end: nothing shown twice, nothing from past the end.
TEST_F(Display, FileThatGrowsWhileShown)
{
    const std::string path = dir.write("grow.asc", lines(1, 30));
    sim_at(1000, [path] {
        FILE* f = fopen(path.c_str(), "ab");
        fputs(lines(31, 40).c_str(), f);
        fclose(f);
    });
    sim_at(2000, [] { sim_uart_receive("\r"); });
    EXPECT_EQ(door_display_file(path.c_str()), 0);
    EXPECT_EQ(sim_uart_sent(), on_line(lines(1, 22)) + PROMPT + ERASER + on_line(lines(23, 40)));
}

TEST_F(Display, FileThatShrinksWhileShown)
{
    const std::string path = dir.write("shrink.asc", lines(1, 30));
    sim_at(1000, [path] { truncate(path.c_str(), 0); });
    sim_at(2000, [] { sim_uart_receive("\r"); });
    EXPECT_EQ(door_display_file(path.c_str()), 0);
    const std::string sent = sim_uart_sent();
    const std::string whole = on_line(lines(1, 22)) + PROMPT + ERASER + on_line(lines(23, 30));
    // How much was read before the cut is left open: what was sent need only be the start of the
    // full output. The check below makes sure the prompt was reached.
    EXPECT_EQ(whole.compare(0, sent.size(), sent), 0) << "a beginning of what the file held: " << sent;
    EXPECT_NE(sent.find(PROMPT + ERASER), std::string::npos);
}

// What reading the file meets: the caller and the local screen get what
// was read before it, as from a file that held only that; a file that does
// not open shows nothing. The result is the close's; the file is closed.
struct DisplayFault {
    const char* name;
    SimFileFault fault;
    // A byte offset for read errors and cuts, and the size of one read for SHORT_READS.
    size_t at;
    int shown_lines;  // the file's first lines that are shown
    size_t shown_more;  // and this many bytes of the next
    int16_t result;
};
class DisplayFaults : public Display, public ::testing::WithParamInterface<DisplayFault> {};

TEST_P(DisplayFaults, ShowWhatWasReadBefore)
{
    const DisplayFault& c = GetParam();
    const std::string file = lines(1, 30);
    const std::string shown = file.substr(0, lines(1, c.shown_lines).size() + c.shown_more);
    const char* keys = c.shown_lines >= 22 ? "\r" : "";
    // A first run, on a file that holds just these bytes, supplies the stream and screen row
    // expected from the run with the fault.
    const std::string want = show(shown, keys);
    const std::string want_row = sim_row_text(22);
    sim_door_reset();
    // The reset clears the simulated machine, so the port has to be opened again before the second
    // run.
    SetUp();
    sim_push_text(keys);
    const std::string path = dir.write("screen.ans", file);
    sim_file_fault("SCREEN.ANS", c.fault, c.at);
    EXPECT_EQ(door_display_file(path.c_str()), c.result);
    EXPECT_EQ(sim_uart_sent(), want);
    EXPECT_EQ(sim_row_text(22), want_row) << "the local screen";
    EXPECT_EQ(sim_files_open(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayFaults, ::testing::Values(
    DisplayFault{"read_error_in_line_5", SimFileFault::READ_ERROR, lines(1, 4).size() + 3, 4, 3, 0},
    DisplayFault{"read_error_after_the_prompt", SimFileFault::READ_ERROR, lines(1, 25).size(), 25, 0, 0},
    DisplayFault{"read_error_at_once", SimFileFault::READ_ERROR, 0, 0, 0, 0},
    DisplayFault{"cut_short_in_line_12", SimFileFault::CUT_SHORT, lines(1, 11).size() + 5, 11, 5, 0},
    DisplayFault{"reads_of_one_byte", SimFileFault::SHORT_READS, 1, 30, 0, 0},
    DisplayFault{"reads_of_seven_bytes", SimFileFault::SHORT_READS, 7, 30, 0, 0},
    DisplayFault{"missing", SimFileFault::MISSING, 0, 0, 0, 0},
    DisplayFault{"does_not_open", SimFileFault::UNOPENABLE, 0, 0, 0, 0},
    DisplayFault{"close_fails", SimFileFault::CLOSE_FAILS, 0, 30, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
