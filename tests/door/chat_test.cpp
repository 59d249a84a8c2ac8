// F10: the chat's byte stream, its word wrap, and the screens it gives back.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "door/chat.h"
#include "door/output.h"
#include "door/shell.h"
#include "door/startup.h"
#include "tests/support/child.h"
#include "tests/support/sim_fixture.h"

namespace {

// Drives the sysop's chat on a simulated PC with a virtual clock and compares the exact bytes sent
// to the caller and the cells on the local screen. Most tests open the line, paint a screen, queue
// keys and caller bytes at set times, and only then call chat_mode, which runs through them until
// the sysop's Escape. Anything to be seen during the chat is therefore sampled by an event queued
// beforehand. The wrap tests call chat_putc_wrap directly, without entering the chat.
constexpr uint16_t ESCAPE = 0x011B;
const std::string WHITE = "\x1b[0;1;37;40m";    // before each key of the sysop
const std::string CYAN = "\x1b[0;1;36;40m";     // before each byte of the caller
const std::string MAGENTA = "\x1b[0;1;35;40m";  // the chat's own messages
const std::string ENTERED = MAGENTA + "\n\rChat mode entered..........\n\r\n\r";
const std::string ENDED = MAGENTA + "\n\rChat mode ended..........\n\r";
// Back, blank, back: the cursor ends on the cell that was erased.
const std::string ERASE = "\b \b";

std::string times(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

class Chat : public SimTest {
protected:
    // Character and attribute alternate, 160 bytes a row: row 2, column 18 has its character at
    // 160 + 34 = 194.
    uint8_t before[SCR_BYTES];
    // Virtual time of the next queued event. It only moves forward, so events fire in the order a
    // test writes them.
    int64_t next_ms = 100;

    // Makes the session a remote one; a test that skips this runs the chat as a local session.
    void remote()
    {
        door.baud_rate = 2400;
        door.ansi = 1;
        com_open(1);
    }
    // Something on the screen before the chat: a line in light green, the
    // cursor after it.
    void screen_before()
    {
        draw_status_line();
        door_set_color(10, 0);
        door_printf("The caller's screen\n  before the chat");
        memcpy(before, sim_text(), SCR_BYTES);
        // chat_and_end needs the entry message to be the very first thing sent, so the bytes of
        // this painting must go.
        sim_uart_clear_sent();
    }
    // Events 100 ms apart, from now on.
    void then(std::function<void()> fn)
    {
        sim_at(next_ms, std::move(fn));
        next_ms += 100;
    }
    void sysop(uint16_t key)
    {
        then([key] { sim_push_key(key); });
    }
    void caller(const std::string& bytes)
    {
        then([bytes] { sim_uart_receive(bytes); });
    }
    // What went out between the entry message and the sysop's Escape.
    std::string chat_and_end()
    {
        // Queued last, after all that the test has scripted, so the chat sees everything else
        // first.
        sysop(ESCAPE);
        chat_mode();
        const std::string sent = sim_uart_sent();
        const size_t from = sent.find(ENTERED);
        // Escape is a sysop key too and brings its own WHITE; searching for the pair keeps that
        // colour out of the result.
        const size_t to = sent.find(WHITE + ENDED);
        // The returned text matches no expectation, so the caller's comparison fails and shows the
        // whole stream.
        if (from != 0 || to == std::string::npos)
            return "no chat in: " + sent;
        return sent.substr(ENTERED.size(), to - ENTERED.size());
    }
    void expect_screen_as_before()
    {
        for (int row = 1; row <= 25; row++) {
            for (int col = 1; col <= 80; col++) {
                // Columns 79 and 80 of row 23 are left out: the blank and backspace that put the
                // colours back overwrite a cell there. Only characters are compared, not
                // attributes.
                if (row != 23 || col < 79) {
                    ASSERT_EQ(sim_char(row, col), char(before[(row - 1) * 160 + (col - 1) * 2]))
                        << "row " << row << " column " << col;
                }
            }
        }
    }
};

TEST_F(Chat, EntryAndEndInTheirOrder)
{
    remote();
    screen_before();
    std::string half_second_after;
    sysop(ESCAPE);
    // Escape comes at 100 ms and next_ms is then 200, so this samples at 700 ms, inside the pause
    // of at least a second that follows the end message.
    sim_at(next_ms + 500, [&] { half_second_after = sim_uart_sent(); });
    chat_mode();
    EXPECT_EQ(in_chat, 0);
    EXPECT_EQ(half_second_after, ENTERED + WHITE + ENDED) << "a pause after the end message";
    EXPECT_GE(sim_now_ms(), 100 + 1000);
    const std::string sent = sim_uart_sent();
    // The 4 is the length of the clear-screen sequence, which must come directly after the end
    // message.
    ASSERT_EQ(sent.substr(0, half_second_after.size() + 4), half_second_after + "\x1b[2J");
    // Light green as set before the chat, then row 2, column 18: the second line printed there has
    // 17 characters.
    const std::string tail = "\x1b[0;1;32;40m \b\x1b[2;18H";
    EXPECT_EQ(sent.substr(sent.size() - tail.size()), tail) << "the colours and the cursor put back";
    expect_screen_as_before();
    int row, col;
    sim_cursor(&row, &col);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 18);
}

struct Stroke {
    uint16_t key;       // a BIOS code from the sysop's keyboard, or 0:
    std::string bytes;  // what the caller sends
};
struct Keystrokes {
    const char* name;
    std::vector<Stroke> typed;
    std::string sent;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside the one from SimTest.
class ChatKeys : public Chat, public ::testing::WithParamInterface<Keystrokes> {};

TEST_P(ChatKeys, SentAsTheRulesSay)
{
    remote();
    screen_before();
    for (const Stroke& s : GetParam().typed) {
        if (s.key)
            sysop(s.key);
        else
            caller(s.bytes);
    }
    EXPECT_EQ(chat_and_end(), GetParam().sent);
}

// A key's low byte is its character and its high byte the scan code: 0x1E61 gives 'a', while
// 0x4800 has no character and shows 0x48, 'H'. The colour goes out even when the key prints
// nothing, as with F10 or a backspace in column 1. The NUL case gives its length because a plain
// literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Chat, ChatKeys,
    ::testing::Values(
        Keystrokes{"Letters", {{0x1E61, ""}, {0, "b"}}, WHITE + "a" + CYAN + "b"},
        Keystrokes{"EnterFromEitherSide", {{0x1C0D, ""}, {0, "\r"}}, WHITE + "\n\r\n\r" + CYAN + "\n\r\n\r"},
        Keystrokes{"CallersEscapeAndNulPassedOn", {{0, std::string("\x1b\0", 2)}},
                   CYAN + "\x1b" + CYAN + std::string(1, '\0')},
        Keystrokes{"BackspaceAtColumnOne", {{0x0E08, ""}, {0, "\b"}}, WHITE + CYAN},
        Keystrokes{"BackspaceErases", {{0, "x"}, {0x0E08, ""}}, CYAN + "x" + WHITE + ERASE},
        Keystrokes{"ExtendedKeyShowsItsScanCode", {{0x4800, ""}}, WHITE + "H"},
        Keystrokes{"F10DoesNothing", {{0x4400, ""}}, WHITE},
        Keystrokes{"LinefeedIsAnyOtherByte", {{0, "\n"}}, CYAN + "\n\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Chat, KeysOfOnePassBothTakenLocalFirst)
{
    remote();
    screen_before();
    // Both arrive in one event, the caller's byte first, so the order of the output comes from the
    // chat and not from the arrival.
    then([] {
        sim_uart_receive("c");
        sim_push_key('s');
    });
    EXPECT_EQ(chat_and_end(), WHITE + "s" + CYAN + "c");
}

TEST_F(Chat, BackspaceErasesOnTheLocalScreenToo)
{
    remote();
    screen_before();
    caller("xy");
    sysop(0x0E08);
    std::string line;
    int col = 0;
    // Sampled while the chat still runs, since leaving it puts the old screen back. After "xy" the
    // cursor is in column 3, and the erase takes it to 2.
    then([&] {
        line = sim_row_text(scr_get_row());
        col = scr_get_col();
    });
    chat_and_end();
    EXPECT_EQ(line.substr(0, 3), "x  ");
    EXPECT_EQ(col, 2);
}

struct Wrap {
    const char* name;
    std::string line;  // columns 1 to 79 before the 80th character
    std::string sent;
    std::string row, below;  // the row, and the two below it joined by '|', trailing blanks dropped
};

class ChatWrap : public Chat, public ::testing::WithParamInterface<Wrap> {};

std::string trimmed(int row)
{
    std::string s = sim_row_text(row);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which yields an empty
    // string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST_P(ChatWrap, TheEightiethCharacter)
{
    remote();
    scr_set_cursor(5, 1);
    door_puts(GetParam().line.c_str());
    // Guards the table: a line that is not exactly 79 characters long would test something other
    // than the 80th.
    ASSERT_EQ(scr_get_col(), 80);
    door_set_color(11, 0);
    sim_uart_clear_sent();
    chat_putc_wrap('c');
    EXPECT_EQ(sim_uart_sent(), GetParam().sent);
    EXPECT_EQ(trimmed(5), GetParam().row);
    EXPECT_EQ(trimmed(6) + "|" + trimmed(7), GetParam().below);
}

const std::string A59 = std::string(59, 'a'), A78 = std::string(78, 'a'), B19 = std::string(19, 'b'),
                  B77 = std::string(77, 'b');

// In the first case the last blank is in column 60, so the 19 characters after it are erased and
// sent again on the next row with the new one. A blank in column 1 does not count as a place to
// break, but one in column 2 does, and then 77 characters move.
INSTANTIATE_TEST_SUITE_P(
    Chat, ChatWrap,
    ::testing::Values(
        Wrap{"LastBlankInColumn60", A59 + " " + B19, times(ERASE, 19) + " \n\r" + B19 + "c", A59, B19 + "c|"},
        Wrap{"NoBlankAtAll", std::string(79, 'a'), "c", std::string(79, 'a') + "c", "|"},
        Wrap{"BlankOnlyInColumnOne", " " + A78, "c", " " + A78 + "c", "|"},
        // nothing to move: the blank lands in column 80 and wraps before the line break
        Wrap{"BlankInColumn79", A78 + " ", " \n\rc", A78, "|c"},
        Wrap{"BlankInColumn2", "a " + B77, times(ERASE, 77) + " \n\r" + B77 + "c", "a", B77 + "c|"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Chat, MovedWordTakesTheColoursOfTheMoment)
{
    remote();
    scr_set_cursor(5, 1);
    door_set_color(15, 0);
    door_puts((A59 + " " + B19).c_str());
    door_set_color(11, 0);
    chat_putc_wrap('c');
    // The 19 moved letters and the new one fill columns 1 to 20. They were white (0x0F) before the
    // move and are all 0x0B after it.
    for (int col = 1; col <= 20; col++)
        EXPECT_EQ(sim_attr(6, col), 0x0B) << "column " << col;
}

TEST_F(Chat, NotAtColumn80NothingMoves)
{
    remote();
    scr_set_cursor(5, 1);
    door_puts("word word");
    sim_uart_clear_sent();
    chat_putc_wrap('c');
    EXPECT_EQ(sim_uart_sent(), "c");
}

// Typed through the chat: the caller's line wraps; a blank typed by the
// sysop in column 80 is just printed there.
TEST_F(Chat, WrapAndBlankAtColumn80WhileTyping)
{
    remote();
    screen_before();
    caller(A59 + " " + B19 + "c");
    std::string expected;
    for (char ch : A59 + " " + B19)
        expected += CYAN + ch;
    // The 80th byte brings one colour sequence, and the moved word follows without another for
    // each letter.
    expected += CYAN + times(ERASE, 19) + " \n\r" + B19 + "c";
    // Six events, five of 10 keys and one of 9. The wrapped row already holds 20 characters, so
    // these 59 fill columns 21 to 79 and the blank after them lands in column 80.
    for (int typed = 0; typed < 59; typed += 10)  // the keyboard holds 15 keys
        then([n = std::min(10, 59 - typed)] { sim_push_text(std::string(size_t(n), 'd')); });
    then([] { sim_push_text(" "); });
    for (int i = 0; i < 59; i++)
        expected += WHITE + "d";
    expected += WHITE + " ";
    EXPECT_EQ(chat_and_end(), expected);
}

TEST_F(Chat, F10InsideKeepsTheChatGoing)
{
    remote();
    screen_before();
    sysop(0x4400);
    int16_t during = 0;
    // Read between the F10 and the caller's byte, to show that the second F10 neither ended the
    // chat nor cleared the flag.
    then([&] { during = in_chat; });
    caller("k");
    EXPECT_EQ(chat_and_end(), WHITE + CYAN + "k");
    EXPECT_EQ(during, 1);
    EXPECT_EQ(in_chat, 0);
}

TEST_F(Chat, SysopKeysWork)
{
    remote();
    door.minutes_allowed = 60;
    screen_before();
    sysop(0x4000);  // F6
    sysop(0x4700);  // Home
    chat_and_end();
    EXPECT_EQ(door.minutes_allowed, 55);
    EXPECT_EQ(status_help, 1);
}

TEST_F(Chat, CarrierLossEndsTheDoor)
{
    remote();
    screen_before();
    sim_at(5000, [] { sim_uart_set_dcd(false); });
    const ChildResult r = run_child([] {
        atexit(door_exit_handler);
        chat_mode();
    });
    EXPECT_EQ(r.exit_code, 0);
    // Exit code 0 with no return means that the program ended inside chat_mode, so the end message
    // is never sent.
    EXPECT_FALSE(r.returned);
    EXPECT_EQ(r.console, "\nCarrier Lost!!!!!\n\a\aKelvane: the session ended: carrier lost (exit code 0)\n");
    EXPECT_EQ(r.sent.find(ENDED), std::string::npos);
}

TEST_F(Chat, StatusBarRefreshedAfterSixtySeconds)
{
    door.minutes_allowed = 60;
    screen_before();
    std::string at_60, at_61;
    // The bar still shows 0 at 60.9 seconds, although a whole minute has passed, because the
    // refresh needs more than 60 whole seconds.
    sim_at(60900, [&] { at_60 = sim_row_text(24).substr(65, 14); });
    sim_at(61100, [&] { at_61 = sim_row_text(24).substr(65, 14); });
    sim_at(62000, [] { sim_push_key(ESCAPE); });
    chat_mode();
    EXPECT_EQ(at_60, "Time On  :   0") << "not before more than 60 seconds";
    EXPECT_EQ(at_61, "Time On  :   1");
}

// In the chat the key help also says how it ends, where the layout is
// blank; the information layout is as ever, and the caller sees nothing.
TEST_F(Chat, KeyHelpSaysEscapeEndsIt)
{
    remote();
    screen_before();
    std::string info, help, after;
    // Each sample sits 100 ms from the key before or after it, so both layouts are read while the
    // chat is on.
    sim_at(1000, [&] { info = sim_row_text(25); });
    sim_at(1100, [] { sim_push_key(0x4700); });  // Home
    sim_at(1200, [&] { help = sim_row_text(25); });
    sim_at(1300, [] { sim_push_key(ESCAPE); });
    chat_mode();
    after = sim_row_text(25);
    EXPECT_NE(info.find("[HOME] For Help"), std::string::npos) << info;
    EXPECT_EQ(info.find("ESC"), std::string::npos) << info;
    EXPECT_EQ(help.substr(64, 15), "[ESC] Ends Chat") << help;
    EXPECT_EQ(help.substr(29, 15), "[F10] Chat Mode");
    EXPECT_EQ(after.find("ESC"), std::string::npos) << "only in the chat: " << after;
    EXPECT_EQ(sim_uart_sent().find("Ends Chat"), std::string::npos);
}

// Alt-D in the chat: the shell repaints the chat as it stood, and the chat
// keeps its own copy of the screen before it.
TEST_F(Chat, ShellInsideTheChat)
{
    remote();
    screen_before();
    caller("hello");
    bool chat_copy_kept = false;
    sim_shell(SimShell::ON);
    // Looks while the shell runs: had the shell saved its screen in chat_screen, the chat would
    // have lost the one it must restore.
    sim_on_shell([&] { chat_copy_kept = memcmp(chat_screen, before, SCR_BYTES) == 0; });
    sysop(0x2000);
    std::string chat_row_after_shell;
    // The chat began on row 2; one line break before the entry message and two after it put the
    // caller's text on row 5.
    then([&] { chat_row_after_shell = sim_row_text(5); });
    caller("!");
    const std::string sent = chat_and_end();
    EXPECT_EQ(sim_shell_runs(), 1);
    EXPECT_TRUE(chat_copy_kept);
    EXPECT_TRUE(memcmp(chat_screen, before, SCR_BYTES) == 0);
    EXPECT_EQ(chat_row_after_shell.substr(0, 5), "hello");
    EXPECT_NE(sent.find("dropped to DOS"), std::string::npos);
    EXPECT_EQ(sent.substr(sent.size() - CYAN.size() - 1), CYAN + "!") << "the chat went on";
    expect_screen_as_before();
}

TEST_F(Chat, LocalSessionNeverTouchesTheLine)
{
    screen_before();
    sim_uart_set_dcd(false);
    sim_uart_receive("x");
    sysop('h');
    sysop('i');
    int row = 0;
    // The end message moves the cursor on, so the row of the typed text is remembered before
    // Escape.
    then([&] { row = scr_get_row(); });
    sysop(ESCAPE);
    // Cleared after the set-up, so that what is logged comes from chat_mode alone.
    sim_clear_port_log();
    std::string line;
    // 50 ms after Escape, when the end message is out but the old screen is not yet back.
    sim_at(next_ms - 50, [&] { line = sim_row_text(row); });
    chat_mode();
    EXPECT_EQ(line.substr(0, 2), "hi");
    EXPECT_TRUE(sim_port_log().empty()) << "neither carrier nor the port looked at";
}

// A quiet chat waits a tick at a time; a burst from the caller is echoed
// without waits between the bytes.
TEST_F(Chat, WaitsOnlyWhenNothingCame)
{
    remote();
    screen_before();
    const std::string burst(100, 'z');
    int64_t idles_at_10s = 0;
    std::string sent_a_tick_later;
    sim_at(10000, [&] {
        idles_at_10s = sim_idle_calls();
        sim_uart_receive(burst);
    });
    // Little more than one 55 ms tick after the burst: a wait between bytes would leave most of
    // the 100 unsent.
    sim_at(10060, [&] { sent_a_tick_later = sim_uart_sent(); });
    sim_at(10200, [] { sim_push_key(ESCAPE); });
    chat_mode();
    // Integer division makes the bounds 180 and 186 waits: about one for each tick of ten seconds,
    // neither a busy loop nor longer sleeps.
    EXPECT_GE(idles_at_10s, 10000 / 55 - 1);
    EXPECT_LE(idles_at_10s, 10000 / 54 + 1);
    EXPECT_EQ(sent_a_tick_later, ENTERED + times(CYAN + "z", 100));
}

}  // namespace
