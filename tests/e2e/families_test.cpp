// Each BBS family's drop file, as its BBS writes it, starts the real door
// for a remote caller: the sysop's status bar shows who is on and how.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <termios.h>
#include <vector>

#include "tests/support/drop_samples.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/tmux.h"

namespace {

const std::string bin = KELVANE_BIN;

struct Sample {
    const char* word;
    std::function<void(const TempDir&)> write;  // into the Node3 directory
    const char* name;                           // as the status bar shows it
};

void text_file(const TempDir& d, const char* file, const std::vector<std::string>& lines)
{
    d.write(std::string("Node3/") + file, join_lines(lines, "\r\n"));
}

const Sample samples[] = {
    {"WC", [](const TempDir& d) { text_file(d, "callinfo.bbs", callinfo_bbs_lines()); }, "Wanda Caller"},
    {"SF", [](const TempDir& d) { text_file(d, "sfdoors.dat", sfdoors_dat_lines()); }, "Wanda Caller"},
    {"PCB",
     [](const TempDir& d) {
         d.write("Node3/pcboard.sys", PcbSys{}.bytes());
         d.write("Node3/users", PcbUsers{}.bytes());
     },
     "WANDA CALLER"},
    {"WWIV", [](const TempDir& d) { text_file(d, "chain.txt", chain_txt_lines()); }, "Wanda Caller"},
    {"TRIBBS", [](const TempDir& d) { text_file(d, "tribbs.sys", tribbs_sys_lines()); }, "Wanda Caller"},
};

class Family : public ::testing::TestWithParam<Sample> {};

TEST_P(Family, StartsTheDoorForTheCaller)
{
    const Sample& f = GetParam();
    TempDir dir;
    dir.mkdir("Node3");
    f.write(dir);
    dir.write("door.cfg", std::string(f.word) + "\n" + dir.path() + "/node3\nSysop Sam\nThe Board\n0\n");
    PtyPair caller;  // the samples name COM2
    Tmux sysop("cd " + shell_quote(dir.path()) + " && KELVANE_COM2=" + shell_quote(caller.slave) + " " +
               shell_quote(bin) + " door.cfg; echo EXIT=$?");

    const std::string got = caller.read_for(10, "Press any key to Continue...");
    ASSERT_NE(got.find("Press any key to Continue..."), std::string::npos) << sysop.history_text();
    EXPECT_NE(got.find("\x1b[0;1;36;40m"), std::string::npos) << "an ANSI caller gets colour";
    ASSERT_TRUE(sysop.wait_for("Time Left:")) << sysop.screen_text();
    const auto rows = sysop.rows();
    EXPECT_EQ(rows[23].substr(0, 1 + strlen(f.name)), std::string(" ") + f.name);
    EXPECT_EQ(rows[24].find("Security Level: 77"), 1u) << rows[24];
    EXPECT_EQ(rows[24].find("(9600)"), 51u) << rows[24];
    EXPECT_NE(rows[24].find("Time Left:  33"), std::string::npos) << rows[24];
    termios t;
    ASSERT_EQ(tcgetattr(caller.master, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B9600) << "the line runs at the caller's speed";

    caller.hang_up();
    ASSERT_TRUE(sysop.wait_dead());
    const std::string console = sysop.history_text();
    EXPECT_NE(console.find("Carrier Lost!!!!!"), std::string::npos) << console;
    EXPECT_NE(console.find("EXIT=0"), std::string::npos) << console;
}

INSTANTIATE_TEST_SUITE_P(DropFiles, Family, ::testing::ValuesIn(samples),
    [](const auto& info) { return std::string(info.param.word); });

// CALLINFO.BBS as real BBSes write it on the caller's line, which the
// sysop gave on the command line: a speed code, the bit rate where the code
// belongs, or the local code for a caller the BBS put on a terminal of its
// own. A code the table has sets the line; any other number leaves the
// speed unsaid, shown as 38400 with the line as the BBS set it.
struct CallinfoSpeed {
    const char* name;
    const char* line2;
    const char* shown;
    speed_t line_speed;
};

class CallinfoOnALineGiven : public ::testing::TestWithParam<CallinfoSpeed> {};

TEST_P(CallinfoOnALineGiven, IsARemoteCaller)
{
    const CallinfoSpeed& c = GetParam();
    TempDir dir;
    dir.mkdir("Node3");
    auto lines = callinfo_bbs_lines();
    lines[1] = c.line2;
    text_file(dir, "callinfo.bbs", lines);
    dir.write("door.cfg", "WC\n" + dir.path() + "/node3\nSysop Sam\nThe Board\n0\n");
    PtyPair caller;
    termios t;
    ASSERT_EQ(tcgetattr(caller.master, &t), 0);
    cfsetspeed(&t, B1200);  // as the BBS left it
    ASSERT_EQ(tcsetattr(caller.master, TCSANOW, &t), 0);
    Tmux sysop("cd " + shell_quote(dir.path()) + " && " + shell_quote(bin) + " --line " + shell_quote(caller.slave) +
               " door.cfg; echo EXIT=$?");
    const std::string got = caller.read_for(10, "Press any key to Continue...");
    ASSERT_NE(got.find("Press any key to Continue..."), std::string::npos) << sysop.history_text();
    ASSERT_TRUE(sysop.wait_for("Time Left:")) << sysop.screen_text();
    const auto rows = sysop.rows();
    EXPECT_NE(rows[24].find(c.shown), std::string::npos) << rows[24];
    ASSERT_EQ(tcgetattr(caller.master, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.line_speed);
    caller.hang_up();
    ASSERT_TRUE(sysop.wait_dead());
    EXPECT_NE(sysop.history_text().find("EXIT=0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Writers, CallinfoOnALineGiven, ::testing::Values(
    CallinfoSpeed{"speed_code", "3", "(9600)", B9600},
    CallinfoSpeed{"bit_rate", "57600", "(38400)", B1200},
    CallinfoSpeed{"local_code", "5", "(38400)", B1200}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
