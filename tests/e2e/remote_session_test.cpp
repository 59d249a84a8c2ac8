// A remote caller on a pseudo-terminal, the sysop's screen in tmux: the
// caller's byte stream, and the sysop seeing what the caller sees.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/e2e/remote_caller.h"
#include "tests/support/line.h"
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
    EXPECT_EQ(line_state(caller.master).speed, 19200u) << "the line runs at the locked speed";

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
    EXPECT_NE(console.find("Kelvane: Jane Caller's session ended: the end of the tutorial (exit code 0)\nTTY-RESTORED"),
              std::string::npos) << "one line, after the terminal is given back: " << console;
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

// Only a character device (or a socket) is a link. Anything else ends
// start-up, untouched, with the reason; the variable is suggested only to
// a sysop who has not set it.
struct LinkCase {
    const char* name;
    const char* kind;    // what KELVANE_COM1 names; "unset": it is not set; "pty": the caller's, not for the door's user
    const char* reason;  // after "for COM1: "; null: what the default device gives
};

class RemoteLink : public Remote, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(RemoteLink, RefusedWithTheReason)
{
    const std::string kind = GetParam().kind;
    const std::string line = kind == "pty" ? caller.slave : dir.path() + "/line";
    if (kind == "pty" && geteuid() != 0)
        GTEST_SKIP() << "the door's own pseudo-terminal: another user's needs root";
    if (kind == "pty")
        chmod(line.c_str(), 0600);
    const std::string log = "The BBS's own log, not a serial device: 44.\n";
    if (kind == "file" || kind == "unreadable")
        dir.write("line", log);
    if (kind == "unreadable")
        chmod(line.c_str(), 0);
    if (kind == "fifo") {
        ASSERT_EQ(mkfifo(line.c_str(), 0600), 0);
    }
    if (kind == "directory")
        dir.mkdir("line");
    if (kind == "zero" || kind == "null") {
        ASSERT_EQ(symlink(("/dev/" + kind).c_str(), line.c_str()), 0);
    }
    if (kind == "unset" && geteuid() != 0 && access("/dev/ttyS0", R_OK | W_OK) == 0)
        GTEST_SKIP() << "this user may open /dev/ttyS0";
    // Permissions do not hold for root: the door runs as another user.
    std::string prefix;
    if (geteuid() == 0 && (kind == "unreadable" || kind == "unset" || kind == "pty")) {
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
        chmod(dir.path().c_str(), 0755);
    }
    if (kind == "unset")
        prefix = "env -u KELVANE_COM1 " + prefix;
    start(door_sys("COM1:", "2400"), "0", line, "", "door.cfg", prefix);
    ASSERT_TRUE(sysop->wait_dead()) << "no open blocks";
    const std::string console = sysop->history_text();
    const std::string device = kind == "unset" ? "/dev/ttyS0" : line;
    const std::string reason =
        GetParam().reason ? GetParam().reason
        : access("/dev/ttyS0", F_OK) == 0
            ? "Permission denied (add this user to the dialout group, or set KELVANE_COM1 to name another)"
            : "No such file or directory (set KELVANE_COM1 to name another)";
    EXPECT_NE(console.find("\u25a0 ERROR: Unable to open serial device " + device + " for COM1: " + reason + "!"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("EXIT=1"), std::string::npos);
    if (kind == "file") {
        FILE* f = fopen(line.c_str(), "rb");
        ASSERT_TRUE(f);
        char buf[256];
        const size_t n = fread(buf, 1, sizeof buf, f);
        fclose(f);
        EXPECT_EQ(std::string(buf, n), log) << "the file is not written";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoteLink, ::testing::Values(
    LinkCase{"missing", "missing", "No such file or directory"},
    LinkCase{"regular_file", "file", "not a serial device but a regular file"},
    LinkCase{"fifo", "fifo", "not a serial device but a FIFO"},
    LinkCase{"directory", "directory", "Is a directory"},
    LinkCase{"dev_zero", "zero", "not a serial device but another kind of device"},
    LinkCase{"dev_null", "null", "not a serial device but another kind of device"},
    // The dialout group gives serial ports only: not a file, nor a pseudo-terminal.
    LinkCase{"no_permission", "unreadable", "Permission denied"},
    LinkCase{"another_users_pseudo_terminal", "pty", "Permission denied"},
    LinkCase{"default_device", "unset", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever IRQ the BBS passes, the caller's keys reach the door.
class RemoteIrq : public Remote, public ::testing::WithParamInterface<int> {};

TEST_P(RemoteIrq, CallersKeysArrive)
{
    start(door_sys("COM1:", "2400"), "0", "", "", "door.cfg " + std::to_string(GetParam()));
    until("Press any key to Continue...");
    caller.write_all("x");
    until("Of these, you need LHA.EXE");
    caller.hang_up();
    ASSERT_TRUE(sysop->wait_dead());
    EXPECT_NE(sysop->history_text().find("EXIT=0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Irq, RemoteIrq, ::testing::Range(0, 16));

// The speed of the divisor, 115200 / divisor, goes on the line exactly; a
// drop file's speed 0 on the line the sysop gave on the command line is a
// remote caller shown at 38400, and the line keeps the BBS's speed.
struct SpeedCase {
    const char* name;
    const char* drop_speed;
    const char* locked;
    unsigned long line;
};

class RemoteSpeed : public Remote, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(RemoteSpeed, OnTheLine)
{
    const SpeedCase& c = GetParam();
    set_line(caller.master, 7200, false);  // where the BBS left it
    start(door_sys("COM1:", c.drop_speed), c.locked, "", "",
          std::string(c.drop_speed) == "0" ? "--line " + shell_quote(caller.slave) + " door.cfg" : "door.cfg");
    until("Press any key to Continue...");
    const LineState line = line_state(caller.master);
    EXPECT_EQ(line.speed, c.line);
    EXPECT_EQ(line.data_bits, 8);
    EXPECT_EQ(line.parity, 'N');
    EXPECT_FALSE(line.two_stop);
    sysop->keys("F9");
    ASSERT_TRUE(sysop->wait_dead());
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoteSpeed, ::testing::Values(
    SpeedCase{"s14400", "14400", "0", 14400},
    SpeedCase{"s28800", "28800", "0", 28800},
    SpeedCase{"s12000_is_divisor_9", "12000", "0", 12800},
    SpeedCase{"s33600_is_divisor_3", "33600", "0", 38400},
    SpeedCase{"s300", "300", "0", 300},
    SpeedCase{"s115200", "115200", "0", 115200},
    SpeedCase{"locked_14400", "2400", "14400", 14400},
    SpeedCase{"speed_0_keeps_the_bbs_speed", "0", "0", 7200}),
    [](const auto& info) { return std::string(info.param.name); });

// The BBS gets its line back as it left it, except that the door's close
// must not hang up on the caller: HUPCL is cleared, DTR stays up.
TEST_F(Remote, LineLeftAsFoundWithoutHangUpOnClose)
{
    set_line(caller.master, 7200, true);
    start(door_sys("COM1:", "2400"));
    until("Press any key to Continue...");
    EXPECT_EQ(line_state(caller.master).speed, 2400u);
    sysop->keys("F9");
    ASSERT_TRUE(sysop->wait_dead());
    const LineState after = line_state(caller.master);
    EXPECT_FALSE(after.hupcl) << "the last close would drop DTR";
    EXPECT_EQ(after.speed, 7200u);
}

// The clocks change a few seconds into the session, by a TZ rule (the
// machine's clock is not touched): time on stays real elapsed time.
struct ClockCase {
    const char* name;
    bool forward;  // the clocks go forward an hour, else back
};

class RemoteClock : public Remote, public ::testing::WithParamInterface<ClockCase> {};

std::string tz_date(time_t t)  // day of the year (from 0) and time, as a TZ rule gives them
{
    tm g;
    gmtime_r(&t, &g);
    char buf[32];
    snprintf(buf, sizeof buf, "%d/%02d:%02d:%02d", g.tm_yday, g.tm_hour, g.tm_min, g.tm_sec);
    return buf;
}

TEST_P(RemoteClock, TimeOnIsElapsedTime)
{
    const time_t change = time(nullptr) + 4;
    // AAA is UTC, BBB an hour ahead; a rule's time is in the offset in force
    // before it.
    const std::string tz = GetParam().forward
                               ? "AAA0BBB," + tz_date(change) + "," + tz_date(change + 3 * 3600)
                               : "AAA0BBB," + tz_date(change - 2 * 3600) + "," + tz_date(change + 3600);
    start(door_sys("COM1:", "2400"), "0", "", "TZ=" + shell_quote(tz));
    until("Press any key to Continue...");
    ASSERT_LT(time(nullptr), change) << "the door started after the change";
    // The door reads its clock every second: give it one after the change.
    std::this_thread::sleep_until(std::chrono::system_clock::from_time_t(change) + std::chrono::milliseconds(1500));
    sysop->keys("F7");
    EXPECT_TRUE(sysop->wait_for("Time Left:  50")) << sysop->screen_text();
    EXPECT_NE(sysop->screen_text().find("Time On  :   0"), std::string::npos) << sysop->screen_text();
    sysop->keys("F9");
    ASSERT_TRUE(sysop->wait_dead());
    received += caller.read_for(1);
    EXPECT_EQ(received.find("Sorry, your time has expired!"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoteClock,
    ::testing::Values(ClockCase{"forward", true}, ClockCase{"back", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The bundled samples start as their README rows say.
struct Sample {
    const char* family;
    const char* speed;  // of the remote caller, as the status bar shows them
    const char* name;
};
class Samples : public ::testing::TestWithParam<Sample> {};

TEST_P(Samples, RemoteCallerOnCom1)
{
    const char* family = GetParam().family;
    PtyPair caller;
    Tmux sysop("cd " + shell_quote(std::string(SOURCE_DIR) + "/examples/" + family + "/remote") +
               " && KELVANE_COM1=" + shell_quote(caller.slave) + " " + shell_quote(bin) + " door.cfg; echo EXIT=$?");
    const std::string got = caller.read_for(10, "Press any key to Continue...");
    EXPECT_NE(got.find("\x1b[0;1;36;40m\n\rMany people ask why Sysop Sam"), std::string::npos) << family;
    EXPECT_TRUE(sysop.wait_for(GetParam().speed)) << family;
    EXPECT_EQ(sysop.rows()[23].find(GetParam().name), 1u) << family;
    caller.hang_up();
    ASSERT_TRUE(sysop.wait_dead()) << family;
    EXPECT_NE(sysop.history_text().find("Carrier Lost!!!!!"), std::string::npos) << family;
}

TEST_P(Samples, LocalLogonFromTheDropFile)
{
    const char* family = GetParam().family;
    Tmux sysop("cd " + shell_quote(std::string(SOURCE_DIR) + "/examples/" + family + "/local") + " && " +
               shell_quote(bin) + " door.cfg; echo EXIT=$?");
    ASSERT_TRUE(sysop.wait_for("Press any key to Continue...")) << family << sysop.screen_text();
    EXPECT_NE(sysop.screen_text().find("(LOCAL)"), std::string::npos) << family;
    sysop.keys("F9");
    ASSERT_TRUE(sysop.wait_dead()) << family;
    EXPECT_NE(sysop.history_text().find("EXIT=0"), std::string::npos) << family;
}

// KELVANE_COM1 that maps the port to a device (a USB adapter, say) leaves a
// local logon local: the sysop's screen and keys, nothing on the device.
TEST_P(Samples, LocalLogonWithThePortMappedStaysLocal)
{
    const char* family = GetParam().family;
    PtyPair device;
    Tmux sysop("cd " + shell_quote(std::string(SOURCE_DIR) + "/examples/" + family + "/local") +
               " && KELVANE_COM1=" + shell_quote(device.slave) + " " + shell_quote(bin) + " door.cfg; echo EXIT=$?");
    ASSERT_TRUE(sysop.wait_for("Press any key to Continue...")) << family << sysop.screen_text();
    EXPECT_NE(sysop.screen_text().find("(LOCAL)"), std::string::npos) << family << sysop.screen_text();
    sysop.keys("x");
    ASSERT_TRUE(sysop.wait_for("I hope you enjoyed this little tutorial!")) << family << sysop.screen_text();
    sysop.keys("F9");
    ASSERT_TRUE(sysop.wait_dead()) << family;
    EXPECT_NE(sysop.history_text().find("EXIT=0"), std::string::npos) << family;
    EXPECT_EQ(device.read_for(0.3), "") << family << ": nothing reaches the mapped device";
}

// The same line given on the command line is the caller's: a remote
// session there, shown at 38400.
TEST_P(Samples, LocalDropFileOnTheLineGivenIsRemote)
{
    const char* family = GetParam().family;
    PtyPair caller;
    Tmux sysop("cd " + shell_quote(std::string(SOURCE_DIR) + "/examples/" + family + "/local") + " && " +
               shell_quote(bin) + " --line " + shell_quote(caller.slave) + " door.cfg; echo EXIT=$?");
    const std::string got = caller.read_for(10, "Press any key to Continue...");
    EXPECT_NE(got.find("Press any key to Continue..."), std::string::npos) << family << sysop.history_text();
    EXPECT_TRUE(sysop.wait_for("(38400)")) << family << sysop.screen_text();
    caller.hang_up();
    ASSERT_TRUE(sysop.wait_dead()) << family;
    EXPECT_NE(sysop.history_text().find("Carrier Lost!!!!!"), std::string::npos) << family;
}

INSTANTIATE_TEST_SUITE_P(Bundled, Samples, ::testing::Values(
    Sample{"gap", "(38400)", "Jane Caller"}, Sample{"rbbs", "(38400)", "JANE CALLER"},
    Sample{"wc", "(19200)", "Jane Caller"}, Sample{"sf", "(38400)", "Jane Caller"},
    Sample{"pcb", "(38400)", "JANE CALLER"}, Sample{"wwiv", "(38400)", "Jane Caller"},
    Sample{"tribbs", "(38400)", "Jane Caller"}, Sample{"door32", "(38400)", "Jane Caller"}),
    [](const auto& info) { return std::string(info.param.family); });

}  // namespace
