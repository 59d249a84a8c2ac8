// A remote caller on a pseudo-terminal, the sysop's screen in tmux: the
// caller's byte stream, and the sysop seeing what the caller sees.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/common/cp437.h"
#include "tests/support/door_run.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/tmux.h"
#include "tests/support/tutorial_stream.h"

namespace {

const std::string bin = KELVANE_BIN;
const std::string e2e_dir = std::string(SOURCE_DIR) + "/tests/e2e";

class Remote : public ::testing::Test {
protected:
    TempDir dir;
    PtyPair caller;
    std::unique_ptr<Tmux> sysop;
    std::string received;
    size_t matched = 0;  // the end of the text `until` last found

    void start(const std::string& drop, const std::string& locked = "0", const std::string& device = "")
    {
        dir.mkdir("Node1");
        dir.write("Node1/door.sys", drop);
        dir.write("door.cfg", "gap\n" + dir.path() + "/node1\nSysop Sam\nThe Board\n" + locked + "\n");
        const std::string dev = device.empty() ? caller.slave : device;
        sysop = std::make_unique<Tmux>("cd " + shell_quote(dir.path()) + " && KELVANE_COM1=" + shell_quote(dev) +
                                       " " + shell_quote(bin) + " door.cfg; echo EXIT=$?");
    }
    // Reads the line until `text` has arrived after what was found last
    // (or ten seconds pass without it).
    void until(const std::string& text)
    {
        for (int tries = 0; received.find(text, matched) == std::string::npos && tries < 3; tries++)
            received += caller.read_for(5, text);
        const size_t at = received.find(text, matched);
        ASSERT_NE(at, std::string::npos) << "waited for " << text;
        matched = at + text.size();
    }
    // The caller's screen, rendered by a real terminal emulator.
    std::vector<std::vector<TermCell>> caller_screen()
    {
        std::string utf8;
        for (unsigned char c : received) {
            char buf[3];
            utf8.append(buf, size_t(cp437_to_utf8(c, buf)));
        }
        const std::string in = dir.write("caller.bytes", utf8);
        const std::string cmd = "node " + shell_quote(e2e_dir + "/render.js") + " < " + shell_quote(in);  // 23 rows
        FILE* p = popen(cmd.c_str(), "r");
        std::vector<std::vector<TermCell>> rows;
        char line[65536];
        while (p && fgets(line, sizeof line, p) && rows.size() < 23) {
            std::vector<TermCell> cells;
            std::string l = line;
            size_t i = 0;
            while (i < l.size() && l[i] != '\n') {
                size_t j = l.find('\x1f', i);
                if (j == std::string::npos)
                    j = l.find('\n', i);
                const std::string cell = l.substr(i, j - i);
                const size_t t1 = cell.find('\t'), t2 = cell.find('\t', t1 + 1);
                TermCell c;
                c.glyph = cell.substr(0, t1);
                c.fg = xterm_to_pc(atoi(cell.c_str() + t1 + 1));
                c.bg = xterm_to_pc(atoi(cell.c_str() + t2 + 1));
                cells.push_back(c);
                i = j + 1;
            }
            rows.push_back(cells);
        }
        if (p)
            pclose(p);
        return rows;
    }
    // Rows 1-23: the same characters everywhere, the same colours wherever
    // something is written (tmux does not keep the colour of erased cells).
    void expect_sysop_sees_what_caller_sees(const char* where)
    {
        const auto theirs = caller_screen();
        ASSERT_EQ(theirs.size(), 23u) << "the renderer ran (npm install in tests/e2e)";
        std::vector<std::vector<TermCell>> ours;
        for (int tries = 0; tries < 40; tries++) {  // the sysop's terminal is painted within 50 ms
            ours = sysop->cells();
            bool same = true;
            for (int r = 0; r < 23 && same; r++)
                for (int c = 0; c < 80 && same; c++)
                    same = ours[r][c].glyph == theirs[r][c].glyph;
            if (same)
                break;
            usleep(50000);
        }
        for (int r = 0; r < 23; r++) {
            for (int c = 0; c < 80; c++) {
                const TermCell& a = ours[r][c];
                const TermCell& b = theirs[r][c];
                ASSERT_EQ(a.glyph, b.glyph) << where << ": row " << r + 1 << " column " << c + 1;
                if (a.glyph != " ") {
                    ASSERT_EQ(a.fg, b.fg) << where << ": foreground at row " << r + 1 << " column " << c + 1;
                    ASSERT_EQ(a.bg, b.bg) << where << ": background at row " << r + 1 << " column " << c + 1;
                }
            }
        }
    }
};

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
