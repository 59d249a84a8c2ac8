// The real door with a remote caller: the sysop's shell (Alt-D) and chat
// (F10), the caller's screen rebuilt afterwards, and the caller unable to
// start either.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/e2e/remote_caller.h"

namespace {

const std::string WHITE = "\x1b[0;1;37;40m";
const std::string CYAN = "\x1b[0;1;36;40m";
const std::string MAGENTA = "\x1b[0;1;35;40m";
const std::string DROPPED = "\x1b[0;1;33;40m\n\rYour sysop has dropped to DOS.....\n\r";
const std::string PROMPT = "Press any key to Continue...";
// A shell with a prompt of its own and no start-up file.
const std::string DASH = "KELVANE_SHELL=/bin/sh ENV= PS1='sysop> '";

// Each character as the chat sends it: its colour first.
std::string typed(const std::string& colour, const std::string& text)
{
    std::string out;
    for (char c : text)
        out += colour + c;
    return out;
}

// The characters of a stream without its colour sequences.
size_t characters(const std::string& s)
{
    return std::regex_replace(s, std::regex("\x1b\\[[0-9;]*m"), "").size();
}

class Sysop : public RemoteCaller {
protected:
    std::vector<std::vector<TermCell>> before;
    int before_row = 0, before_col = 0;

    // At the first prompt; what the caller sees there is kept.
    void at_first_prompt(const std::string& env = DASH)
    {
        start(door_sys("COM1:", "9600"), "0", "", env);
        until(PROMPT);
        before = caller_screen(received, &before_row, &before_col);
        ASSERT_EQ(before.size(), 23u) << "the renderer ran (npm install in tests/e2e)";
    }
    void shell_open()
    {
        sysop->keys("M-d");
        until(DROPPED);
        ASSERT_TRUE(sysop->wait_for("Type EXIT to return to the door.....")) << sysop->screen_text();
        ASSERT_TRUE(sysop->wait_for("sysop>")) << sysop->screen_text();
    }
    void command(const std::string& line)
    {
        sysop->type(line);
        sysop->keys("Enter");
    }
    // The clear, the repaint, then the colours and the cursor of the prompt:
    // the rebuild that ends a shell or a chat. Returns the repaint.
    std::string rebuilt()
    {
        until("\x1b[2J");
        const size_t from = matched;
        const std::string end = WHITE + " \b\x1b[" + std::to_string(before_row) + ";" + std::to_string(before_col) + "H";
        until(end);
        return received.substr(from, matched - end.size() - from);
    }
    // The caller's screen as it was at the prompt: every character, and the
    // colours of what is written; the cursor where it was.
    void expect_caller_screen_as_before(const char* where)
    {
        int row = 0, col = 0;
        const auto now = caller_screen(received, &row, &col);
        ASSERT_EQ(now.size(), 23u);
        for (int r = 0; r < 23; r++) {
            for (int c = 0; c < 80; c++) {
                ASSERT_EQ(now[r][c].glyph, before[r][c].glyph) << where << ": row " << r + 1 << " column " << c + 1;
                if (before[r][c].glyph != " ") {
                    ASSERT_EQ(now[r][c].fg, before[r][c].fg) << where << ": row " << r + 1 << " column " << c + 1;
                    ASSERT_EQ(now[r][c].bg, before[r][c].bg) << where << ": row " << r + 1 << " column " << c + 1;
                }
            }
        }
        EXPECT_EQ(row, before_row) << where;
        EXPECT_EQ(col, before_col) << where;
    }
    // The row (1-based) on which the shell answered "label=number", and the
    // number; 0 when it did not within ten seconds.
    int answer(const std::string& label, std::string* number)
    {
        const std::regex line(label + "=([0-9]+) *");
        for (int tries = 0; tries < 200; tries++) {
            const std::vector<std::string> rows = sysop->rows();
            for (size_t r = 0; r < rows.size(); r++) {
                std::smatch m;
                if (std::regex_match(rows[r], m, line)) {
                    *number = m[1].str();
                    return int(r) + 1;
                }
            }
            usleep(50000);
        }
        return 0;
    }
    void ended()
    {
        ASSERT_TRUE(sysop->wait_dead()) << sysop->screen_text();
        const std::string after = sysop->history_text();
        EXPECT_NE(after.find("TTY-RESTORED"), std::string::npos) << after;
        EXPECT_NE(after.find("EXIT=0"), std::string::npos) << after;
    }
};

TEST_F(Sysop, ShellWithJobControlThenBothScreensAsBefore)
{
    at_first_prompt();
    shell_open();
    command("echo SHELL-$((6*7))");
    ASSERT_TRUE(sysop->wait_for("SHELL-42")) << sysop->screen_text();

    command("echo sleeping-$((5*5)); sleep 30");  // Ctrl-C ends it, not the door
    ASSERT_TRUE(sysop->wait_for("sleeping-25")) << sysop->screen_text();
    sysop->keys("C-c");
    command("echo after-$((1+1))");
    ASSERT_TRUE(sysop->wait_for("after-2")) << sysop->screen_text();
    command("echo sleeping-$((6*6)); sleep 31");  // Ctrl-Z stops it: the shell's job control
    ASSERT_TRUE(sysop->wait_for("sleeping-36")) << sysop->screen_text();
    bool stopped = false;
    for (int tries = 0; tries < 20 && !stopped; tries++) {  // until the sleep, not the shell, has the key
        sysop->keys("C-z");
        stopped = sysop->wait_for("Stopped", 0.5);
    }
    ASSERT_TRUE(stopped) << sysop->screen_text();
    command("fg");  // back in the foreground, then Ctrl-C
    bool back = false;
    for (int tries = 0; tries < 20 && !back; tries++) {
        sysop->keys("C-c");
        command("echo back-$((2+2))");
        back = sysop->wait_for("back-4", 0.5);
    }
    ASSERT_TRUE(back) << sysop->screen_text();
    EXPECT_FALSE(sysop->dead());

    command("exit");
    const std::string repaint = rebuilt();
    EXPECT_EQ(characters(repaint), 22u * 80 + 78) << "rows 1-22 and 78 cells of row 23";
    expect_sysop_sees_what_caller_sees("after the shell");
    expect_caller_screen_as_before("after the shell");
    int row, col;
    bool visible;
    sysop->cursor(&row, &col, &visible);
    EXPECT_EQ(row, before_row);
    EXPECT_EQ(col, before_col);
    EXPECT_TRUE(visible);

    // The caller's typing during a shell waits for the door.
    shell_open();
    caller.write_all("q");
    command("exit");
    rebuilt();
    until("Of these, you need LHA.EXE");
    sysop->keys("F9");
    ended();
}

// A shell that dies by a signal, leaving the terminal raw and on the other
// screen, in the line-drawing character set, inserting, with the cursor
// hidden, the cursor keys in the other mode, the mouse reported and pastes
// bracketed.
TEST_F(Sysop, ShellThatDiesLeavingTheTerminalInDisorder)
{
    at_first_prompt();
    shell_open();
    command("printf '\\033[?1049h\\033(0\\033[4h\\033[?6h\\033[?7l\\033[?25l\\033[?1l\\033>"
            "\\033[?1000h\\033[?2004hqqqq'; stty raw -echo; kill -9 $$");
    rebuilt();
    expect_sysop_sees_what_caller_sees("after the shell");
    int row, col;
    bool visible;
    sysop->cursor(&row, &col, &visible);
    EXPECT_TRUE(visible);
    EXPECT_EQ(sysop->query("#{insert_flag}#{origin_flag}#{wrap_flag}#{mouse_standard_flag}"), "0010");
    sysop->keys("Home");  // keys still come as keys, the cursor keys too
    ASSERT_TRUE(sysop->wait_for("[F10] Chat Mode")) << sysop->screen_text();
    sysop->keys("F10");
    until("Chat mode entered");
    sysop->keys("Up");
    until(WHITE + "H");
    sysop->paste("zz");
    until(WHITE + "z" + WHITE + "z");
    EXPECT_EQ(received.find("200~"), std::string::npos) << "a paste is typing, not a sequence";
    sysop->keys("Escape");
    rebuilt();
    caller.write_all("x");
    until("Of these, you need LHA.EXE");
    sysop->keys("F9");
    ended();
}

// bash killed from outside at its prompt, where its line editor had the
// terminal.
TEST_F(Sysop, ShellKilledAtItsPrompt)
{
    at_first_prompt("KELVANE_SHELL=/bin/bash HOME=/nonexistent");
    sysop->keys("M-d");
    until(DROPPED);
    command("echo PID=$$");
    std::string pid;
    const int row = answer("PID", &pid);
    ASSERT_GT(row, 0) << sysop->screen_text();
    // Its prompt on the next row: its line editor has the terminal again.
    bool at_prompt = false;
    for (int tries = 0; tries < 200 && !at_prompt; tries++) {
        int r, c;
        bool visible;
        sysop->cursor(&r, &c, &visible);
        at_prompt = r == row + 1 && c > 1;
        if (!at_prompt)
            usleep(50000);
    }
    ASSERT_TRUE(at_prompt) << sysop->screen_text();
    ASSERT_EQ(kill(std::stoi(pid), SIGKILL), 0);
    rebuilt();
    expect_sysop_sees_what_caller_sees("after the shell");
    caller.write_all("x");
    until("Of these, you need LHA.EXE");
    sysop->keys("F9");
    ended();
}

TEST_F(Sysop, ChatThenTheCallersScreenBack)
{
    at_first_prompt();
    sysop->keys("F10");
    until(MAGENTA + "\n\rChat mode entered..........\n\r\n\r");
    sysop->type("Hello Jane");
    until(typed(WHITE, "Hello Jane"));
    caller.write_all("hi sysop");
    until(typed(CYAN, "hi sysop"));
    sysop->keys("Enter");
    until(WHITE + "\n\r\n\r");
    // The 80th character: the word from column 72 moves to the next row.
    caller.write_all(std::string(70, 'x') + " abcdefghij");
    std::string erase;
    for (int i = 0; i < 8; i++)
        erase += "\b \b";
    until(CYAN + erase + " \n\rabcdefghi" + CYAN + "j");
    expect_sysop_sees_what_caller_sees("in the chat");

    sysop->keys("Escape");
    until(WHITE + MAGENTA + "\n\rChat mode ended..........\n\r");
    rebuilt();
    expect_sysop_sees_what_caller_sees("after the chat");
    expect_caller_screen_as_before("after the chat");
    caller.write_all("x");
    until("Of these, you need LHA.EXE");
    sysop->keys("F9");
    ended();
}

// A flood during the shell: what fits in the ring answers the prompts
// afterwards, and the door ends as usual.
TEST_F(Sysop, CallerFloodsDuringTheShell)
{
    at_first_prompt();
    shell_open();
    caller.write_all(std::string(5000, 'x'));
    command("exit");
    rebuilt();
    until(" Thanks for learning LHA with Kelvane - happy archiving!");
    ended();
}

// A flood during the chat: the sysop's keys still come through, and
// Escape ends the chat while the caller is still sending.
TEST_F(Sysop, CallerFloodsDuringTheChat)
{
    at_first_prompt();
    sysop->keys("F10");
    until("Chat mode entered..........\n\r\n\r");
    caller.write_all(std::string(20000, 'f'));
    until(typed(CYAN, "ffff"));
    sysop->keys("Escape");
    until("Chat mode ended..........");
    rebuilt();
    sysop->keys("F9");
    ended();
}

// A hang-up during the shell is noticed once the sysop is back.
TEST_F(Sysop, HangUpDuringTheShell)
{
    at_first_prompt();
    shell_open();
    caller.hang_up();
    command("exit");
    ASSERT_TRUE(sysop->wait_dead()) << sysop->screen_text();
    const std::string after = sysop->history_text();
    EXPECT_NE(after.find("Carrier Lost!!!!!"), std::string::npos) << after;
    EXPECT_NE(after.find("TTY-RESTORED"), std::string::npos) << after;
    EXPECT_NE(after.find("EXIT=0"), std::string::npos) << after;
}

// Told to end while the shell runs: the shell is hung up, and the door
// ends as on any signal, giving the terminal back.
TEST_F(Sysop, TerminatedDuringTheShell)
{
    at_first_prompt();
    shell_open();
    command("echo DOOR=$PPID");  // the shell's parent: the door
    std::string pid;
    ASSERT_GT(answer("DOOR", &pid), 0) << sysop->screen_text();
    ASSERT_EQ(kill(std::stoi(pid), SIGTERM), 0);
    ASSERT_TRUE(sysop->wait_dead()) << sysop->screen_text();
    const std::string after = sysop->history_text();
    EXPECT_NE(after.find("TTY-RESTORED"), std::string::npos) << after;
    EXPECT_NE(after.find("EXIT=143"), std::string::npos) << after;
}

// What a terminal sends for Alt-D (ESC d) and F10 (ESC [ 2 1 ~), from the
// caller: at the more-prompt of a screen file, in the chat and at a prompt.
TEST_F(Sysop, CallerCannotStartTheShellOrTheChat)
{
    std::string page;
    for (int i = 1; i <= 30; i++)
        page += "help line " + std::to_string(i) + "\r\n";
    dir.write("help1.asc", page);
    start(door_sys("COM1:", "9600"), "0", "", DASH);
    until("<N>onstop or <ENTER> for more? ");
    caller.write_all("\x1b" "d\x1b[21~\r");  // only the Enter answers
    until("help line 30");
    until(PROMPT);
    caller_screen(received, &before_row, &before_col);

    sysop->keys("F10");
    until("Chat mode entered..........\n\r\n\r");
    caller.write_all("\x1b" "d\x1b[21~");
    until(typed(CYAN, "\x1b" "d\x1b[21~"));
    sysop->type("ok");
    until(typed(WHITE, "ok"));
    sysop->keys("Escape");
    until("Chat mode ended");
    rebuilt();

    caller.write_all("\x1b" "d");  // the Escape answers this prompt, the d the next
    until(" Thanks for learning LHA with Kelvane - happy archiving!");
    ended();
    EXPECT_EQ(received.find("dropped to DOS"), std::string::npos);
    EXPECT_EQ(received.find("Chat mode entered"), received.rfind("Chat mode entered"));
    EXPECT_EQ(sysop->history_text().find("Type EXIT"), std::string::npos);
}

// Not allowed: the sysop's Alt-D sends the caller nothing and the prompt
// still waits; the bar says how to allow it. $SHELL is no permission.
TEST_F(Sysop, ShellNotEnabled)
{
    const std::string marker = dir.path() + "/shell-ran";
    const std::string fake = dir.write("fake-shell", "#!/bin/sh\ntouch " + shell_quote(marker) + "\n");
    ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
    at_first_prompt("SHELL=" + shell_quote(fake));
    sysop->keys("M-d");
    ASSERT_TRUE(sysop->wait_for("KELVANE_SHELL")) << sysop->screen_text();
    EXPECT_EQ(caller.read_for(1.0), "") << "nothing to the caller";
    sysop->keys("M-d");
    EXPECT_EQ(caller.read_for(0.5), "");
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "no shell ran";
    caller.write_all("x");  // the prompt was still waiting
    until("Of these, you need LHA.EXE");
    sysop->keys("F9");
    ended();
    EXPECT_EQ(sysop->history_text().find("Type EXIT"), std::string::npos);
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "no shell ran";
}

// Not allowed: every Alt-D puts the note on the bar's second row for its
// ten seconds (read in whole seconds: nine at the least), and then the bar
// is back by itself while the prompt waits, without a key.
TEST_F(Sysop, ShellNotEnabledNoteOnEveryAltDThenTheBarBack)
{
    at_first_prompt("SHELL=/bin/sh");
    using Clock = std::chrono::steady_clock;
    for (int press = 1; press <= 2; press++) {
        SCOPED_TRACE(press);
        sysop->keys("M-d");
        const auto pressed = Clock::now();
        std::string row25;
        while (row25.find("No shell: set KELVANE_SHELL") == std::string::npos &&
               Clock::now() - pressed < std::chrono::seconds(5))
            row25 = sysop->rows()[24];
        ASSERT_NE(row25.find("No shell: set KELVANE_SHELL"), std::string::npos) << sysop->screen_text();
        EXPECT_EQ(row25.find("Time Left"), std::string::npos) << row25;
        const auto shown = Clock::now();
        while (row25.find("Time Left") == std::string::npos && Clock::now() - shown < std::chrono::seconds(20)) {
            usleep(100000);
            row25 = sysop->rows()[24];
        }
        ASSERT_NE(row25.find("Time Left"), std::string::npos) << "the bar back by itself: " << sysop->screen_text();
        EXPECT_EQ(row25.find("KELVANE_SHELL"), std::string::npos) << row25;
        const double after = std::chrono::duration<double>(Clock::now() - pressed).count();
        EXPECT_GE(after, 8.5) << "the note had its time";
    }
    EXPECT_EQ(caller.read_for(0.2), "") << "nothing to the caller";
    caller.write_all("x");  // the prompt was still waiting
    until("Of these, you need LHA.EXE");
    sysop->keys("F9");
    ended();
}

// A program that cannot be started: the sysop is told, and both screens
// come back as after any shell.
TEST_F(Sysop, ShellThatCannotStart)
{
    at_first_prompt("KELVANE_SHELL=" + shell_quote(dir.path() + "/no-such-shell"));
    sysop->keys("M-d");
    until(DROPPED);
    rebuilt();
    ASSERT_TRUE(sysop->wait_for("could not be started")) << sysop->screen_text();
    expect_sysop_sees_what_caller_sees("after the shell");
    expect_caller_screen_as_before("after the shell");
    EXPECT_EQ(received.find("could not"), std::string::npos) << "the sysop's screen only";
    caller.write_all("x");
    until("Of these, you need LHA.EXE");
    sysop->keys("F9");
    ended();
}

// A shell that ignores the hang-up (and SIGTERM) when a signal ends the
// door: it is ended, and the door ends through its exit handler, well
// before the backstop, giving the terminal back.
TEST_F(Sysop, ShellThatIgnoresTheHangUp)
{
    const std::string pid_file = dir.path() + "/shell.pid";
    const std::string shell = dir.write("stubborn-shell", "#!/bin/sh\ntrap '' HUP TERM\necho $$ > " +
                                                              shell_quote(pid_file) + "\necho STUBBORN-READY\n"
                                                              "while :; do sleep 1; done\n");
    ASSERT_EQ(chmod(shell.c_str(), 0755), 0);
    start(door_sys("COM1:", "9600"), "0", "", "KELVANE_SHELL=" + shell_quote(shell), "door.cfg",
          "sh -c 'echo $$ > door.pid; exec \"$@\"' door");
    until(PROMPT);
    sysop->keys("M-d");
    until(DROPPED);
    ASSERT_TRUE(sysop->wait_for("STUBBORN-READY")) << sysop->screen_text();
    const int shell_pid = std::stoi(dir.read("shell.pid"));
    const int door_pid = std::stoi(dir.read("door.pid"));
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(door_pid, SIGTERM), 0);
    ASSERT_TRUE(sysop->wait_dead()) << sysop->screen_text();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(took, 3.5) << "ended before the 4 s backstop";
    const std::string after = sysop->history_text();
    EXPECT_NE(after.find("TTY-RESTORED"), std::string::npos) << after;
    EXPECT_NE(after.find("EXIT=143"), std::string::npos) << after;
    until("\x1b[0;37;40m");  // the exit handler's colour reset reached the caller
    bool gone = false;  // reaped by init once the door has gone
    for (int tries = 0; tries < 40 && !gone; tries++) {
        gone = kill(shell_pid, 0) != 0;
        if (!gone)
            usleep(50000);
    }
    EXPECT_TRUE(gone) << "the shell is gone";
}

}  // namespace
