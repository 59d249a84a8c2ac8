// Command line, configuration file, local logon and start-up failures.
#include <functional>
#include <unistd.h>
#include <vector>

#include "door/messages.h"
#include "door/output.h"
#include "door/startup.h"
#include "door/text.h"
#include "platform/dos.h"
#include "platform/options.h"
#include "platform/uart_regs.h"
#include "tests/support/child.h"
#include "tests/support/drop_samples.h"
#include "tests/support/files.h"
#include "tests/support/sim_fixture.h"

namespace {

// The door started in `dir` with these arguments (the program name first).
void set_args(const std::vector<std::string>& args)
{
    // These are static because door_argv goes on pointing into them after the return; with locals
    // door_init would read freed memory.
    static std::vector<std::string> keep;
    static std::vector<char*> argv;
    keep = args;
    // The strings in keep have just been replaced, so the pointers from an earlier call may be
    // stale and the whole list is built again.
    argv.clear();
    for (std::string& a : keep)
        argv.push_back(a.data());
    // The list ends with a null pointer, as main's argv does, but the count leaves it out:
    // {"kelvane", "door.cfg"} gives door_argc 2 and three pointers.
    argv.push_back(nullptr);
    door_argc = int(keep.size());
    door_argv = argv.data();
}

// A DOOR.SYS for a remote caller on COM1 at `speed`.
std::string door_sys(const std::string& port, const std::string& speed)
{
    std::string s = port + "\n" + speed + "\n";
    for (int line = 3; line <= 36; line++)
        s += line == 10 ? "Jane Doe\n" : line == 20 ? "GR\n" : line == 19 ? "45\n" : "x\n";
    return s;
}

// Fixture for the start-up tests. A test writes its files into a temporary directory and calls
// start or start_with, which run door_init in a child, then judges the exit code, console text,
// bytes sent and notes that come back. The child is needed because a failing start-up ends its
// process. An exit code of 200 means that door_init returned and the test's last step ran to its
// end; 1 means that start-up gave up.
class Startup : public SimTest {
protected:
    // The child makes this its current directory, so plain names such as "door.cfg" and a
    // configured path of "." both lead here.
    TempDir dir;
    // Runs door_init in a child, in the fixture directory, between what
    // the test sets up and what it looks at afterwards.
    ChildResult start_with(const std::vector<std::string>& args, const std::function<void()>& before,
                           const std::function<void()>& after)
    {
        // The order matters: faults, console input and options are set by `before`, then the
        // arguments, then door_init reads them all. Since this happens in the child, what `before`
        // changes in global state does not carry over to the next start.
        return run_child([&] {
            // Going on in the wrong directory would test other files, so the child aborts and its
            // exit code fails the test.
            if (chdir(dir.path().c_str()) != 0)
                abort();
            before();
            set_args(args);
            door_init();
            // Reached only when door_init returns. After a failed start-up the console therefore
            // holds nothing of `after`, and tests can compare the error message with the whole
            // console.
            after();
        });
    }
    // The same, telling what the session became.
    ChildResult start(const std::vector<std::string>& args, const std::vector<std::string>& input = {})
    {
        // Used where a test needs only typed lines beforehand and the session's fields afterwards;
        // other needs go through start_with.
        return start_with(
            args,
            [&] {
                // The lines are queued before door_init because a local logon asks for the name
                // inside it. With no lines the console counts as closed at the first question.
                for (const std::string& line : input)
                    sim_console_input(line);
            },
            [] {
                // Each field stands between separators, so a search for "|irq=5|" cannot be
                // satisfied by 50 or 15. The speeds are cast to long to fit %ld whatever their own
                // width.
                console_printf("[user=%s|alias=%s|first=%s|path=%s|irq=%d|baud=%ld|locked=%ld|sysop=%s|bbs=%s]",
                               door.user_name, door.alias, door.first_name, door.drop_path, door.irq,
                               long(door.baud_rate), long(door.locked_baud), door.sysop_name, door.bbs_name);
            });
    }
    // Writes the five lines that start-up needs, in order: type, drop-file directory, sysop, board
    // and locked speed. The default "0" locks no speed.
    std::string config(const std::string& type, const std::string& path, const std::string& locked = "0")
    {
        return dir.write("door.cfg", type + "\n" + path + "\nThe Sysop\nThe Board\n" + locked + "\n");
    }
};

// One start that must fail: the files and arguments it is given and the whole console text it must
// leave.
struct FailCase {
    // Becomes the end of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    const char* config;  // null: no file
    const char* args;    // after the program name; "" none
    // Compared with the entire console, so the order of bells and line end counts: some messages
    // end in "!\a\a\n", others in "!\n\a\a". The blank after \xfe also ends the hex escape, which
    // would otherwise swallow a following hex digit.
    const char* message;
};

// Adds no members; it joins the fixture's helpers with GetParam so that TEST_P can run the table.
class StartupFails : public Startup, public ::testing::WithParamInterface<FailCase> {};

// The program's name, then `args` split at each blank ("": none).
std::vector<std::string> command_line(const std::string& args)
{
    // Element 0 is the program's own name, as in a real argument list, so the first word of `args`
    // becomes argument 1.
    std::vector<std::string> out = {"kelvane"};
    // An empty `args` must add nothing, hence the first test. With "a b", i goes 0, 2, 4 and
    // yields "a" and "b". Because i may equal the size, a blank at the end, as in "a ", yields a
    // last empty argument.
    for (size_t i = 0; !args.empty() && i <= args.size();) {
        // find gives npos when no blank is left; min turns that into the end of the string, so the
        // last word is taken whole and i + 1 ends the loop.
        const size_t j = std::min(args.find(' ', i), args.size());
        out.push_back(args.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

TEST_P(StartupFails, WithItsMessageAndCodeOne)
{
    const FailCase& c = GetParam();
    // Null and "" are different cases: null leaves no file and expects "Unable to open file",
    // while "" writes an empty file and expects "Error reading file".
    if (c.config)
        dir.write("door.cfg", c.config);
    const ChildResult r = start(command_line(c.args));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.console, c.message);
    EXPECT_EQ(r.sent, "") << "no port was opened";
}

// The cases follow start-up's own order: the argument, opening the file, its five lines, the type,
// then the drop file. They pin down that names and types are shown in upper case, that a type must
// match whole ("WWIVX" and "GAP " are refused), and that a directory gets a backslash unless it
// already ends in one, so an empty directory gives "\DOOR.SYS".
INSTANTIATE_TEST_SUITE_P(Cases, StartupFails, ::testing::Values(
    FailCase{"no_argument", nullptr, "", "\xfe ERROR: Config file name not specified on command line!\a\a\n"},
    FailCase{"missing_file", nullptr, "nosuch.cfg", "\xfe ERROR: Unable to open file: NOSUCH.CFG!\a\a\n"},
    FailCase{"a_directory", nullptr, ".", "\xfe ERROR: Unable to open file: .!\a\a\n"},
    FailCase{"empty_file", "", "door.cfg", "\xfe Error reading file: DOOR.CFG!\n\a\a"},
    FailCase{"four_lines", "GAP\n.\nS\nB\n", "door.cfg", "\xfe Error reading file: DOOR.CFG!\n\a\a"},
    FailCase{"binary_and_short", "\x01\x02\x00\xff\xfe\n\x1a\n\n\n\n", "door.cfg",
             "\xfe Error reading file: DOOR.CFG!\n\a\a"},
    FailCase{"unknown_type", "foo\n.\nS\nB\n0\n", "door.cfg", "\xfe Invalid BBS type FOO!\a\a\n"},
    FailCase{"type_pcb", "pcb\n.\nS\nB\n0\n", "door.cfg", "\xfe ERROR: .\\PCBOARD.SYS not found!\a\a\n"},
    FailCase{"type_sf", "Sf\n.\nS\nB\n0\n", "door.cfg", "\xfe ERROR: .\\SFDOORS.DAT not found!\a\a\n"},
    FailCase{"type_wc", "wc\n.\nS\nB\n0\n", "door.cfg", "\xfe ERROR: .\\CALLINFO.BBS not found!\a\a\n"},
    FailCase{"type_tribbs", "tribbs\n.\nS\nB\n0\n", "door.cfg", "\xfe ERROR: .\\TRIBBS.SYS not found!\a\a\n"},
    FailCase{"type_wwiv", "WWIV\n.\nS\nB\n0\n", "door.cfg", "\xfe ERROR: .\\CHAIN.TXT not found!\a\a\n"},
    FailCase{"type_door32", "Door32\n.\nS\nB\n0\n", "door.cfg", "\xfe ERROR: .\\DOOR32.SYS not found!\a\a\n"},
    FailCase{"type_with_a_letter_more", "WWIVX\n.\nS\nB\n0\n", "door.cfg", "\xfe Invalid BBS type WWIVX!\a\a\n"},
    FailCase{"type_with_blank", "GAP \n.\nS\nB\n0\n", "door.cfg", "\xfe Invalid BBS type GAP !\a\a\n"},
    FailCase{"drop_path_upper_cased", "gap\nc:\\doors\nS\nB\n0\n", "door.cfg",
             "\xfe ERROR: C:\\DOORS\\DOOR.SYS not found!\a\a\n"},
    FailCase{"drop_path_kept", "RBBS\nC:\\DOORS\\\nS\nB\n0\n", "door.cfg",
             "\xfe ERROR: C:\\DOORS\\DORINFO1.DEF not found!\a\a\n"},
    FailCase{"drop_path_empty", "GAP\n\nS\nB\n0\n", "door.cfg", "\xfe ERROR: \\DOOR.SYS not found!\a\a\n"},
    FailCase{"config_crlf", "GAP\r\nnowhere\r\nS\r\nB\r\n0\r\n", "door.cfg",
             "\xfe ERROR: NOWHERE\\DOOR.SYS not found!\a\a\n"},
    // Text from the files and the command line shows its control
    // characters; the message keeps its own bells and line end.
    FailCase{"control_characters_of_the_path_shown", "gap\n/nonexist\x1b]2;OWNED\x07\nS\nB\n0\n", "door.cfg",
             "\xfe ERROR: /NONEXIST^[]2;OWNED^G\\DOOR.SYS not found!\a\a\n"},
    FailCase{"control_characters_of_the_type_shown", "gap\x1b[2J\x7f\n.\nS\nB\n0\n", "door.cfg",
             "\xfe Invalid BBS type GAP^[[2J^?!\a\a\n"},
    FailCase{"control_characters_of_the_name_shown", nullptr, "no\asuch\r.cfg",
             "\xfe ERROR: Unable to open file: NO^GSUCH^M.CFG!\a\a\n"},
    // Text is never a format: conversions in it are shown as they are.
    FailCase{"conversions_in_the_type_shown", "%s%n%x%ld\n.\nS\nB\n0\n", "door.cfg",
             "\xfe Invalid BBS type %S%N%X%LD!\a\a\n"},
    FailCase{"conversions_in_the_path_shown", "gap\n%n%s%99999d\nS\nB\n0\n", "door.cfg",
             "\xfe ERROR: %N%S%99999D\\DOOR.SYS not found!\a\a\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The configuration file as reading it meets a fault: there but not to be
// opened, a read error before its fifth line ends, a file cut short.
struct ConfigFault {
    const char* name;
    SimFileFault fault;
    // Counted from the end of the file, so the place does not depend on how long the temporary
    // directory's path is. For a file that does not open it has no meaning and is 0.
    size_t before_end;  // where it strikes: this many bytes before the end
    const char* message;
};
class StartupConfigFault : public Startup, public ::testing::WithParamInterface<ConfigFault> {};

TEST_P(StartupConfigFault, EndsWithItsMessage)
{
    // The file itself is good, so the simulated fault alone can cause the failure. No drop file is
    // written, because start-up must end before it looks for one.
    config("GAP", dir.path());
    sim_file_fault("DOOR.CFG", GetParam().fault, dir.read("door.cfg").size() - GetParam().before_end);
    const ChildResult r = start({"kelvane", "door.cfg"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.console, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupConfigFault, ::testing::Values(
    ConfigFault{"does_not_open", SimFileFault::UNOPENABLE, 0, "\xfe ERROR: Unable to open file: DOOR.CFG!\a\a\n"},
    ConfigFault{"read_error_in_the_last_line", SimFileFault::READ_ERROR, 1, "\xfe Error reading file: DOOR.CFG!\n\a\a"},
    ConfigFault{"cut_short", SimFileFault::CUT_SHORT, 6, "\xfe Error reading file: DOOR.CFG!\n\a\a"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a regular file is read as the configuration or the drop file:
// anything else ends start-up with the file's message, at once.
struct SpecialFileCase {
    // Ends the test's name; the other two fields say which of start-up's files is replaced and by
    // what.
    const char* name;
    const char* file;  // "door.cfg" or "DOOR.SYS"
    const char* kind;  // "fifo": a named pipe that no one writes; "zero": a link to /dev/zero
};

class StartupSpecialFile : public Startup, public ::testing::WithParamInterface<SpecialFileCase> {};

TEST_P(StartupSpecialFile, IsNotRead)
{
    const SpecialFileCase& c = GetParam();
    // Compared as a std::string, since == on two char pointers would compare addresses and not
    // text.
    const bool config_file = std::string(c.file) == "door.cfg";
    // For the drop-file cases the configuration must be good, or start-up would end before it
    // reaches DOOR.SYS. For the others the special file itself takes the name door.cfg.
    if (!config_file)
        config("GAP", dir.path());
    if (!posix_file_system())
        GTEST_SKIP() << "no FIFOs or device links here";
    // This must stop the test: a door.cfg that was never made gives the same "Unable to open file"
    // message, and the configuration cases would then pass without testing anything.
    ASSERT_TRUE(make_special_file(dir.path() + "/" + c.file, c.kind));
    // A plain blocking open of a FIFO waits for a writer and /dev/zero has no end, so that this
    // call returns is already part of the result.
    const ChildResult r = start({"kelvane", "door.cfg"});
    EXPECT_EQ(r.exit_code, 1);
    // The configured directory is shown in upper case, so the expected text needs the same. A copy
    // is changed in place; the fixture's own path stays usable.
    std::string drop = dir.path();
    upper_case(drop.data());
    // The drop file's message is "ERROR opening file" and not "not found", because the name does
    // exist.
    EXPECT_EQ(r.console, config_file ? "\xfe ERROR: Unable to open file: DOOR.CFG!\a\a\n"
                                     : "\xfe ERROR opening file: " + drop + "\\DOOR.SYS!\a\a\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupSpecialFile, ::testing::Values(
    SpecialFileCase{"config_fifo", "door.cfg", "fifo"},
    SpecialFileCase{"config_dev_zero", "door.cfg", "zero"},
    SpecialFileCase{"drop_fifo", "DOOR.SYS", "fifo"},
    SpecialFileCase{"drop_dev_zero", "DOOR.SYS", "zero"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two limits work together here: a line is read in pieces of at most 255 characters, and the
// sysop's name keeps only 80 of its piece.
TEST_F(Startup, LongLinesAreReadAsTheirPiecesAndFieldsCutAt80)
{
    const std::string long_name(300, 'n');
    // No drop file is written although the type is GAP: with LOCAL on the command line start-up
    // does not need one. The other local tests rely on this too.
    dir.write("door.cfg", "GAP\n.\n" + long_name + "\nB\n0\n");
    const ChildResult r = start({"kelvane", "door.cfg", "LOCAL"}, {"Ann"});
    EXPECT_EQ(r.exit_code, 200) << r.console;
    // 300 characters read as 255 and 45: line 4 is the rest, line 5 is "B".
    EXPECT_NE(r.console.find("|sysop=" + std::string(80, 'n') + "|bbs=" + std::string(45, 'n') + "]"),
              std::string::npos)
        << r.console;
}

TEST_F(Startup, LineOf255IsOneLine)
{
    // 255 characters fill one piece exactly. The newline after them must belong to that piece;
    // read as an empty line of its own it would become the board's name, and "The Board" would
    // move on to the locked speed.
    dir.write("door.cfg", "GAP\n.\n" + std::string(255, 'n') + "\nThe Board\n0\n");
    const ChildResult r = start({"kelvane", "door.cfg", "LOCAL"}, {"Ann"});
    EXPECT_NE(r.console.find("|sysop=" + std::string(80, 'n') + "|bbs=The Board]"), std::string::npos) << r.console;
}

TEST_F(Startup, FiveLinesWithoutFinalNewline)
{
    dir.write("door.cfg", "GAP\n.\nS\nB\n19200");
    const ChildResult r = start({"kelvane", "door.cfg", "local"}, {"Ann"});
    EXPECT_NE(r.console.find("|locked=19200|"), std::string::npos) << r.console;
}

TEST_F(Startup, LocalLogonAsksAgainForAnEmptyName)
{
    // "ignored" is no valid type, yet the logon goes ahead: the type is not judged when the
    // command line asks for a local session.
    config("ignored", ".");
    // The word is accepted in any letter case; other tests pass "LOCAL" and "local". The "5" after
    // it has no effect on a local session, which is why irq=0 is expected below.
    const ChildResult r = start({"kelvane", "door.cfg", "Local", "5"}, {"", "John Smith"});
    EXPECT_EQ(r.exit_code, 200);
    // Everything before the first bracket is the logon's own output. The empty answer brings the
    // same question again, with no message between.
    EXPECT_EQ(r.console.substr(0, r.console.find('[')),
              "\xfe Local Logon\n\xfe Please enter your name: \xfe Please enter your name: ");
    // The typed name serves as both user name and alias, and the first name is what stands before
    // its first blank.
    EXPECT_NE(r.console.find("[user=John Smith|alias=John Smith|first=John|path=.|irq=0|baud=0|"),
              std::string::npos)
        << r.console;
    EXPECT_EQ(r.sent, "");
}

TEST_F(Startup, FirstNameCases)
{
    config("GAP", ".");
    EXPECT_NE(start({"k", "door.cfg", "LOCAL"}, {"Cher"}).console.find("|first=Cher|"), std::string::npos);
    // The name starts with its blank, so the part before the first blank is empty; it is not
    // trimmed first.
    EXPECT_NE(start({"k", "door.cfg", "LOCAL"}, {" Lead"}).console.find("|first=|"), std::string::npos);
    const std::string long_name(120, 'x');
    // A name of 120 characters is cut to 80. The "|" straight after them shows that no 81st was
    // kept.
    EXPECT_NE(start({"k", "door.cfg", "LOCAL"}, {long_name}).console.find("[user=" + std::string(80, 'x') + "|"),
              std::string::npos);
}

// Start-up gives the emulator the door's bar to draw when it repairs the
// screen: the cursor left in the status rows brings the bar back whole.
TEST_F(Startup, TheEmulatorRepairsTheDoorsBar)
{
    config("GAP", ".");
    // start_with is needed here because the test has to act on the screen after start-up, inside
    // the child where the simulated screen lives.
    const ChildResult r = start_with({"kelvane", "door.cfg", "LOCAL"}, [] { sim_console_input("Ann Local"); },
                                     [] {
                                         // Both status rows are overwritten with "S" in attribute
                                         // 1F, so any bar text or attribute found afterwards can
                                         // only come from a new drawing.
                                         scr_fill(24, 1, 25, 80, 'S', 0x1F);
                                         // With the cursor in row 25, the next character from the
                                         // emulator lands in the status rows, and that is what
                                         // sets off the repair.
                                         scr_set_cursor(25, 10);
                                         ansi_local_putc('Q');
                                         // The attribute is read at column 80 of row 25, the last
                                         // cell: 70 there shows that the bar was drawn across its
                                         // full width, while 1F would mean the fill is still in
                                         // place.
                                         console_printf("[24=%s|25=%s|attr=%02x]", sim_row_text(24).c_str(),
                                                        sim_row_text(25).c_str(), sim_attr(25, 80));
                                     });
    EXPECT_NE(r.console.find("[24= Ann Local "), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("|25= Security Level: "), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("[HOME] For Help"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("|attr=70]"), std::string::npos) << r.console;
}

TEST_F(Startup, ConsoleClosedDuringLogon)
{
    config("GAP", ".");
    // No input is queued, so the console is at its end when the name is asked for. Unlike an empty
    // line, this must not bring the question back, or the logon would repeat for ever.
    const ChildResult r = start({"kelvane", "door.cfg", "LOCAL"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.console.find("ERROR: No name entered at the console!"), std::string::npos);
}

// Nobody to see the screen or to type: a local session ends start-up before
// a name is asked for; a remote caller is served all the same.
TEST_F(Startup, LocalSessionNeedsAConsole)
{
    config("GAP", dir.path());
    // COM0 makes the session local through the drop file, so the loop covers both ways of becoming
    // local: with the LOCAL argument and without it.
    dir.write("DOOR.SYS", door_sys("COM0:", "0"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"kelvane", "door.cfg", "LOCAL"}, std::vector<std::string>{"kelvane", "door.cfg"}}) {
        const ChildResult r = start_with(args, [] { sim_console_missing(true); }, [] {});
        // The number of arguments, 3 or 2, tells in a failure which of the two ways went wrong.
        EXPECT_EQ(r.exit_code, 1) << args.size();
        EXPECT_EQ(r.console, "\xfe ERROR: A local session needs a terminal that shows the door's screen!\a\a\n");
    }
    // The same missing console with a drop file for COM1: the caller is remote now, and start-up
    // must run to its end.
    dir.write("DOOR.SYS", door_sys("COM1:", "2400"));
    EXPECT_EQ(start_with({"kelvane", "door.cfg"}, [] { sim_console_missing(true); }, [] {}).exit_code, 200);
}

TEST_F(Startup, RemoteCallerWithIrqAndLockedSpeed)
{
    // The locked speed of 19200 differs from the caller's 2400 on purpose: both are kept, each in
    // its own field, and neither may overwrite the other.
    config("GAP", dir.path(), "19200");
    dir.write("DOOR.SYS", door_sys("COM1:", "2400"));
    // For a remote session the argument after the configuration file is the IRQ number.
    const ChildResult r = start({"kelvane", "door.cfg", "5"});
    EXPECT_EQ(r.exit_code, 200) << r.console;
    EXPECT_NE(r.console.find("|irq=5|baud=2400|locked=19200|"), std::string::npos) << r.console;
}

// The session log's first line: the caller as console text shows a name
// from outside (a drop file's escape sequence and bell as ^X), the line,
// its speed and the minutes allowed.
TEST_F(Startup, SessionLogSaysWhoOnWhichLine)
{
    config("GAP", dir.path());
    std::string drop = door_sys("COM1:", "2400");
    // 8 is the length of "Jane Doe". The new name holds an escape sequence and a bell but no
    // newline, so the lines after it keep their numbers.
    drop.replace(drop.find("Jane Doe"), 8, "Jane\x1b]0;x\aDoe");
    dir.write("DOOR.SYS", drop);
    // The log belongs to the child, so it is copied to the console for the parent to see.
    // dos_console_write takes a length and no format, so the log's text goes out as it is.
    const ChildResult r = start_with({"kelvane", "door.cfg"}, [] {}, [] {
        dos_console_write(sim_log().data(), sim_log().size());
    });
    EXPECT_EQ(r.exit_code, 200) << r.console;
    // Position 0 proves two things: this is the log's first line, and a remote start-up wrote
    // nothing to the console before it.
    EXPECT_EQ(r.console.find("session start: Jane^[]0;x^GDoe on COM1, serial device /dev/ttyS0 at 2400 bps, "
                             "45 minutes allowed\n"),
              0u)
        << r.console;

    const ChildResult local = start_with({"kelvane", "door.cfg", "LOCAL"}, [] { sim_console_input("John Smith"); },
                                         [] { dos_console_write(sim_log().data(), sim_log().size()); });
    // Searched for anywhere, because the local logon's heading and question come before the log on
    // the console.
    EXPECT_NE(local.console.find("session start: John Smith, a local logon, "), std::string::npos) << local.console;
}

struct IrqCase {
    const char* arg;
    int exit_code;
    // Looked at only when the session starts; the failing cases hold 0 here.
    int irq;
};
class StartupIrq : public Startup, public ::testing::WithParamInterface<IrqCase> {};

TEST_P(StartupIrq, CheckedAfterTheDropFile)
{
    config("GAP", dir.path());
    // The drop file is a good one for a remote caller, so nothing but the IRQ argument can end
    // start-up.
    dir.write("DOOR.SYS", door_sys("COM1:", "2400"));
    const ChildResult r = start({"kelvane", "door.cfg", GetParam().arg});
    EXPECT_EQ(r.exit_code, GetParam().exit_code) << r.console;
    if (GetParam().exit_code == 1) {
        EXPECT_EQ(r.console, "\xfe ERROR: Invalid Nonstandard IRQ!\a\a\n");
    } else {
        EXPECT_NE(r.console.find("|irq=" + std::to_string(GetParam().irq) + "|"), std::string::npos) << r.console;
    }
}

// 16 and -1 lie outside the accepted range. 65541 is 65536 + 5, which leaves 5 in sixteen bits and
// is taken as IRQ 5. "X" has no digits and counts as 0, as if no IRQ had been given.
INSTANTIATE_TEST_SUITE_P(Cases, StartupIrq,
    ::testing::Values(IrqCase{"16", 1, 0}, IrqCase{"-1", 1, 0}, IrqCase{"65541", 200, 5}, IrqCase{"X", 200, 0}),
    [](const auto& info) {
        // A test's name may not contain a minus sign, so "-1" becomes "arg_minus_1" and "16"
        // becomes "arg_16".
        const std::string arg = info.param.arg;
        return "arg_" + (arg[0] == '-' ? "minus_" + arg.substr(1) : arg);
    });

TEST_F(Startup, PortAndScreenAfterStartUp)
{
    config("GAP", dir.path(), "19200");
    dir.write("DOOR.SYS", door_sys("COM1:", "2400"));
    ChildResult r = start_with({"kelvane", "door.cfg"}, [] {}, [] {
        // -1 means that no divisor was written at all, which no real register value can be
        // mistaken for.
        int dll = -1;
        bool dlab = false;
        // The log is walked in order because address 3F8 has two meanings: while bit 80 of the
        // line control register at 3FB is set, a write there is the divisor's low byte, otherwise
        // it is data to send. The last divisor written is kept.
        for (const PortAccess& a : sim_port_log()) {
            if (a.out && a.addr == 0x3FB)
                dlab = a.value & 0x80;
            if (a.out && dlab && a.addr == 0x3F8)
                dll = a.value;
        }
        int row, col;
        sim_cursor(&row, &col);
        // The divisor is 115200 over the speed: the locked 19200 gives 6, where the drop file's
        // 2400 would give 48. Attribute 112 is hex 70, the status bar's colour.
        console_printf("divisor=%d open=%d cursor=%d,%d attr24=%d", dll, com.is_open, row, col, sim_attr(24, 1));
    });
    EXPECT_NE(r.console.find("divisor=6 open=1 cursor=1,1 attr24=112"), std::string::npos)
        << "the locked speed sets the port: " << r.console;
}

TEST_F(Startup, DeadLineEndsARemoteSession)
{
    config("GAP", dir.path());
    dir.write("DOOR.SYS", door_sys("COM1:", "2400"));
    // The simulated COM1 has no device behind it. The session is remote, so this ends start-up;
    // LocalSessionGoesOnWithoutANamedPort shows the opposite for a local caller.
    ChildResult r = start_with({"kelvane", "door.cfg"}, [] { sim_link_missing(1, true); }, [] {});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.console,
              "\xfe ERROR: Unable to open serial device /dev/ttyS0 for COM1: No such file or directory!\a\a\n");
}

// The driver serves COM1 to COM4: a remote caller on any other port would
// get a session with no line.
struct PortCase {
    const char* name;
    const char* port;  // DOOR.SYS line 1
    const char* speed;
    const char* message;  // null: the session goes on
};

class StartupPort : public Startup, public ::testing::WithParamInterface<PortCase> {};

TEST_P(StartupPort, OutsideTheDriversPorts)
{
    const PortCase& c = GetParam();
    config("GAP", dir.path());
    dir.write("DOOR.SYS", door_sys(c.port, c.speed));
    const ChildResult r = start({"kelvane", "door.cfg"});
    if (c.message) {
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.console, c.message);
    } else {
        EXPECT_EQ(r.exit_code, 200) << r.console;
    }
    // Holds for refused and accepted cases alike: the accepted ones are local sessions, which send
    // nothing to a line.
    EXPECT_EQ(r.sent, "");
}

// The colon after the port is optional, and a negative number is named as it was read. COM5 passes
// when the speed is 0 and COM0 passes at 38400: either one makes the session local, and then the
// port is not needed.
INSTANTIATE_TEST_SUITE_P(Cases, StartupPort, ::testing::Values(
    PortCase{"com5", "COM5:", "38400", "\xfe ERROR: Unable to open COM5: the serial driver serves COM1 to COM4 only!\a\a\n"},
    PortCase{"com9", "COM9", "2400", "\xfe ERROR: Unable to open COM9: the serial driver serves COM1 to COM4 only!\a\a\n"},
    PortCase{"com_minus_1", "COM-1:", "14400",
             "\xfe ERROR: Unable to open COM-1: the serial driver serves COM1 to COM4 only!\a\a\n"},
    PortCase{"com5_local_speed_0", "COM5:", "0", nullptr},
    PortCase{"com0_local", "COM0:", "38400", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, LocalSessionGoesOnWithoutANamedPort)
{
    config("RBBS", dir.path());
    dir.write("DORINFO1.DEF", "BBS\nSYSOP\nX\nCOM2\n0 BAUD\nx\nJOHN\nSMITH\nTOWN\n1\n10\n30\n");
    ChildResult r = start_with({"kelvane", "door.cfg"}, [] { sim_link_missing(2, true); }, [] {
        console_printf("open=%d", com.is_open);
        // Ending here runs the exit handler, whose closing message is part of the expected
        // console, and gives code 0 in place of the 200 of a hook that returns.
        exit(0);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.console, "open=0Kelvane: JOHN SMITH's session ended (exit code 0)\n")
        << "no carrier message for a local caller either";
}

// DOOR.SYS that says local (COM0:) from a BBS that runs the door on the
// caller's line, which the sysop named: a remote session on COM1, shown at
// 38400 with the divisor left as the BBS set it. Without the name it stays
// local.
TEST_F(Startup, LocalDropFileOnANamedLineIsRemote)
{
    config("GAP", dir.path());
    dir.write("DOOR.SYS", door_sys("COM0:", "57600"));
    // Shared by the three starts below. It runs in the child after start-up and reports port,
    // speed and whether the line is open.
    const auto session = [] {
        int latch = 0;  // divisor latch opened on COM1
        for (const PortAccess& a : sim_port_log())
            latch += a.out && a.addr == 0x3F8 + UART_LCR && (a.value & UART_LCR_DLAB);
        console_printf("[com=%d|baud=%ld|open=%d|latch=%d]", door.com_port, long(door.baud_rate), com.is_open,
                       latch);
    };
    // The drop file's 57600 is not used: the speed shown is 38400, and latch=0 proves that the
    // line itself was left alone.
    ChildResult r = start_with({"kelvane", "door.cfg"}, [] { sim_link_named(1, true); }, session);
    EXPECT_NE(r.console.find("[com=1|baud=38400|open=1|latch=0]"), std::string::npos) << r.console;
    r = start_with({"kelvane", "door.cfg"}, [] {}, session);
    EXPECT_NE(r.console.find("[com=0|baud=0|open=0|latch=0]"), std::string::npos) << r.console;
    // When the drop file names COM1 itself, naming the line changes nothing: its own 2400 holds
    // and is programmed once.
    dir.write("DOOR.SYS", door_sys("COM1:", "2400"));
    r = start_with({"kelvane", "door.cfg"}, [] { sim_link_named(1, true); }, session);
    EXPECT_NE(r.console.find("[com=1|baud=2400|open=1|latch=1]"), std::string::npos) << r.console;
}

// DOOR32.SYS comm type 0 (local) from a BBS that runs the door on the
// caller's line, which the sysop named: the caller is remote at line 3's
// speed, on the bar and on the line; a speed of 0 shows as 38400 with the
// line left as the BBS set it.
TEST_F(Startup, Door32LocalTypeOnANamedLineKeepsItsSpeed)
{
    config("DOOR32", dir.path());
    const auto session = [] {
        int latch = 0;  // divisor latch opened on COM1
        for (const PortAccess& a : sim_port_log())
            latch += a.out && a.addr == 0x3F8 + UART_LCR && (a.value & UART_LCR_DLAB);
        const std::string bar = sim_row_text(25);
        // The speed stands in parentheses on the bar's second row. The length, closing minus
        // opening position plus 1, keeps both parentheses, giving for example "(19200)".
        console_printf("[com=%d|baud=%ld|latch=%d|%s]", door.com_port, long(door.baud_rate), latch,
                       bar.substr(bar.find('('), bar.find(')') - bar.find('(') + 1).c_str());
    };
    // With 19200 the line is programmed once and the bar shows the same number. With 0 there is no
    // speed to set, so field and bar say 38400 while the latch count stays 0.
    for (const auto& [speed, expected] : {std::pair<const char*, const char*>{"19200", "[com=1|baud=19200|latch=1|(19200)]"},
                                          {"0", "[com=1|baud=38400|latch=0|(38400)]"}}) {
        SCOPED_TRACE(speed);
        auto lines = door32_sys_lines();
        lines[0] = "0";
        lines[2] = speed;
        dir.write("DOOR32.SYS", join_lines(lines));
        ChildResult r = start_with({"kelvane", "door.cfg"}, [] { sim_link_named(1, true); }, session);
        EXPECT_NE(r.console.find(expected), std::string::npos) << r.console;
    }
}

TEST_F(Startup, ExitHandlerResetsColourClosesAndClears)
{
    config("GAP", dir.path());
    dir.write("DOOR.SYS", door_sys("COM1:", "2400"));
    ChildResult r = start_with({"kelvane", "door.cfg"}, [] {}, [] {
        // Colour and screen are first moved away from their defaults; otherwise a handler that did
        // nothing would leave the same picture as one that resets them.
        door_set_color(14, 1);
        scr_put_cell(5, 5, 'x', 0x1E);
        // Comes after the colour change, so that the bytes compared at the end are those sent
        // during the exit alone.
        sim_uart_clear_sent();
        // Dropping carrier detect before the exit makes the closing message say "carrier lost"
        // although the exit code is 0.
        sim_uart_set_dcd(false);
        exit(0);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.console, "\nCarrier Lost!!!!!\n\a\aKelvane: Jane Doe's session ended: carrier lost (exit code 0)\n");
    // The colour reset is the only thing sent, and it is sent even though the carrier is gone.
    EXPECT_EQ(r.sent, "\x1b[0;37;40m");
    // 25 rows of 80 columns are 2000 cells, each a blank followed by attribute 07, so the string
    // has 4000 bytes.
    std::string blank;
    for (int i = 0; i < 2000; i++)
        blank += " \x07";
    // Compared inside EXPECT_TRUE, so a failure prints the sentence and not two strings of 4000
    // bytes.
    EXPECT_TRUE(r.screen == blank) << "the whole screen blank in grey on black";
    EXPECT_EQ(r.row, 1);
    EXPECT_EQ(r.col, 1);
}


// A port the door has not got: a remote caller ends start-up with a message
// naming it, a local one goes on; no port is opened either way.
struct NoPortCase {
    const char* name;
    // A function and not a text, because some families need several files or binary records; it is
    // called with the fixture's directory before the child starts.
    std::function<void(const TempDir&)> files;
    const char* type;
    int exit_code;       // 200: the session started
    const char* output;  // found on the console
};
class StartupNoPort : public Startup, public ::testing::WithParamInterface<NoPortCase> {};

TEST_P(StartupNoPort, NeverOpensIt)
{
    const NoPortCase& c = GetParam();
    config(c.type, dir.path());
    c.files(dir);
    // Without captures the lambda converts to the plain function pointer that atexit takes.
    const auto uart_accesses = [] {  // at the very end, however start-up ended
        int n = 0;
        for (const PortAccess& a : sim_port_log())
            n += a.addr >= 0x2E8 && a.addr <= 0x3FF;
        console_printf("[uart=%d]", n);
    };
    // Handlers registered with atexit run in reverse order. Registered before door_init, this one
    // runs after those that start-up adds, so port accesses made while exiting are counted too. It
    // also reports when start-up fails and the last hook is not reached.
    const ChildResult r = start_with({"kelvane", "door.cfg"}, [&] { atexit(uart_accesses); }, [] {
        console_printf("open=%d com=%d baud=%ld", com.is_open, door.com_port, long(door.baud_rate));
    });
    EXPECT_EQ(r.exit_code, c.exit_code) << r.console;
    EXPECT_NE(r.console.find(c.output), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("[uart=0]"), std::string::npos) << r.console;
    EXPECT_EQ(r.sent, "");
}

// Writes the two files a PCB start reads, here under lower-case names; the blank-record case
// writes them in upper case. Both must be found.
void pcb_files(const TempDir& d, int port, const char* speed)
{
    PcbSys p;
    p.port = port;
    p.speed = speed;
    d.write("pcboard.sys", p.bytes());
    d.write("users", PcbUsers{}.bytes());
}

// The port is a single character less "0", which is 48. A byte of value 1 gives 1 - 48 = -47 and a
// blank gives 32 - 48 = -16. Neither is a port the driver serves, so the remote caller is refused
// and the local ones go on.
INSTANTIATE_TEST_SUITE_P(Cases, StartupNoPort, ::testing::Values(
    NoPortCase{"pcb_binary_1_remote", [](const TempDir& d) { pcb_files(d, 1, "9600"); }, "PCB", 1, "COM-47"},
    NoPortCase{"pcb_binary_1_local", [](const TempDir& d) { pcb_files(d, 1, "Local"); }, "PCB", 200,
               "open=0 com=-47 baud=0"},
    NoPortCase{"pcb_blank_record_is_local", [](const TempDir& d) {
                   std::string s = PcbSys{}.bytes();
                   // 9 + 119 = 128: everything from offset 9 to the end of the record turns blank,
                   // while its length stays what the reader needs.
                   s.replace(9, 119, std::string(119, ' '));
                   d.write("PCBOARD.SYS", s);
                   d.write("USERS", PcbUsers{}.bytes());
               }, "PCB", 200, "open=0 com=-16 baud=0"},
    NoPortCase{"door_sys_com5_remote", [](const TempDir& d) { d.write("DOOR.SYS", door_sys("COM5:", "2400")); },
               "GAP", 1, "COM5"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {
// DORINFO1.DEF's twelve lines for a caller on COM1.
std::string dorinfo(const std::string& first, const std::string& last)
{
    return "THE BOARD\nSYSOP\nNAME\nCOM1\n38400 BAUD,N,8,1\n0\n" + first + "\n" + last + "\nSPRINGFIELD\n1\n20\n30\n";
}

// The command line's drop file and node, against one configuration whose
// line 2 names a directory that holds a stale caller's files.
struct DropOptionCase {
    const char* name;
    const char* type;
    // The test makes the directories "stale" and "nodes" itself, so each name has to start with
    // one of them.
    std::vector<std::pair<std::string, std::string>> files;  // under the fixture's directory
    const char* drop;                                        // under it; null: none
    // 1 when `drop` is the drop file itself, whatever its name, and 0 when it is the directory to
    // look in.
    int drop_is_file;
    // 0 means that the command line gave no node, so the session's comes from the drop file.
    int node;
    const char* message;  // "@" stands for the fixture's directory; null: the session starts
    const char* user;
    int session_node;
};

class StartupDropOption : public Startup, public ::testing::WithParamInterface<DropOptionCase> {};

// The temporary directory is not known when the table is built, so the expected text carries a
// mark that is filled in here. Only the first "@" is replaced; a text without one comes back
// unchanged.
std::string at_dir(const std::string& text, const std::string& dir)
{
    const size_t at = text.find('@');
    return at == std::string::npos ? text : text.substr(0, at) + dir + text.substr(at + 1);
}

TEST_P(StartupDropOption, ReadsTheNodesOwnFile)
{
    const DropOptionCase& c = GetParam();
    dir.mkdir("stale");
    // The stale files are complete and valid, so reading the wrong one shows up as the wrong
    // caller's name and not as an error that could be misread.
    dir.write("stale/DOOR.SYS", door_sys("COM1:", "2400"));  // Jane Doe's
    dir.write("stale/DORINFO1.DEF", dorinfo("JANE", "STALE"));
    config(c.type, dir.path() + "/stale");
    dir.mkdir("nodes");
    for (const auto& [name, content] : c.files)
        dir.write(name, content);
    // Static because door_drop_option keeps a pointer to its text during start-up. The assignment
    // is a separate statement since an initialiser would run for the first case only, and later
    // ones would reuse its path.
    static std::string drop;
    drop = c.drop ? dir.path() + "/" + c.drop : "";
    const DropOptionCase* cp = &c;
    const ChildResult r = start_with(
        {"kelvane", "door.cfg"},
        [cp] {
            door_drop_option = cp->drop ? drop.c_str() : nullptr;
            door_drop_option_is_file = int16_t(cp->drop_is_file);
            door_node_option = int16_t(cp->node);
        },
        [] { console_printf("[user=%s|node=%d|path=%s]", door.user_name, door.node, door.drop_path); });
    // A failed start-up has no session to look at, so such a case ends after its message.
    if (c.message) {
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.console, at_dir(c.message, dir.path()));
        return;
    }
    EXPECT_EQ(r.exit_code, 200) << r.console;
    EXPECT_NE(r.console.find("[user=" + std::string(c.user) + "|node=" + std::to_string(c.session_node) + "|"),
              std::string::npos)
        << r.console;
}

// The table stores only a pointer to this text, so the string must live as long as the program
// does. With 80 letters after "nodes/" the directory passes the limit wherever the temporary
// directory lies.
const std::string long_dir = "nodes/" + std::string(80, 'd');

INSTANTIATE_TEST_SUITE_P(Cases, StartupDropOption, ::testing::Values(
    DropOptionCase{"line_2_without_options", "RBBS", {}, nullptr, 0, 0, nullptr, "JANE STALE", 1},
    DropOptionCase{"node_reads_its_dorinfo_first", "RBBS",
                   {{"stale/DORINFO2.DEF", dorinfo("BOB", "SECOND")}}, nullptr, 0, 2, nullptr, "BOB SECOND", 2},
    DropOptionCase{"node_falls_back_to_dorinfo1", "RBBS", {}, nullptr, 0, 2, nullptr, "JANE STALE", 2},
    DropOptionCase{"node_1_reads_dorinfo1", "RBBS",
                   {{"stale/DORINFO2.DEF", dorinfo("BOB", "SECOND")}}, nullptr, 0, 1, nullptr, "JANE STALE", 1},
    DropOptionCase{"node_of_two_digits", "RBBS",
                   {{"stale/DORINFO12.DEF", dorinfo("TWELVE", "CALLER")}}, nullptr, 0, 12, nullptr, "TWELVE CALLER", 12},
    DropOptionCase{"directory_wins_over_line_2", "RBBS",
                   {{"nodes/DORINFO3.DEF", dorinfo("CAROL", "THIRD")}}, "nodes", 0, 3, nullptr, "CAROL THIRD", 3},
    DropOptionCase{"directory_with_separator", "GAP",
                   {{"nodes/door.sys", door_sys("COM1:", "9600")}}, "nodes/", 0, 0, nullptr, "Jane Doe", 0},
    DropOptionCase{"file_named_exactly", "RBBS",
                   {{"nodes/caller4.def", dorinfo("DAVE", "FOURTH")}, {"nodes/DORINFO4.DEF", dorinfo("NOT", "THIS")}},
                   "nodes/caller4.def", 1, 4, nullptr, "DAVE FOURTH", 4},
    DropOptionCase{"file_for_door_sys", "GAP", {{"nodes/drop5", door_sys("COM1:", "9600")}}, "nodes/drop5", 1, 5,
                   nullptr, "Jane Doe", 5},
    DropOptionCase{"node_wins_over_the_drop_files", "DOOR32",
                   {{"nodes/DOOR32.SYS", join_lines(door32_sys_lines())}}, "nodes", 0, 9, nullptr, "Wanda Caller", 9},
    DropOptionCase{"node_missing_both_names_its_own", "RBBS", {}, "nodes", 0, 2,
                   "\xfe ERROR: @/nodes/DORINFO2.DEF not found!\a\a\n", nullptr, 0},
    DropOptionCase{"directory_too_long", "RBBS", {}, long_dir.c_str(), 0, 0,
                   "\xfe ERROR: Drop-file directory too long (80 characters at most, with its separator): @/nodes/"
                   "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd!\a\a\n",
                   nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// PCBoard's USERS is beside the PCBOARD.SYS the command line names.
TEST_F(Startup, DropFileNamedExactlyKeepsItsCompanionBeside)
{
    // The "stale" directory is not created here, so the session can start only if the command
    // line's file replaces it for USERS as well.
    config("PCB", dir.path() + "/stale");
    dir.mkdir("n7");
    dir.write("n7/pcb7.sys", PcbSys{}.bytes());
    dir.write("n7/USERS", PcbUsers{}.bytes());
    static std::string drop;
    // Static for the same reason as in the test above: the option is a pointer, and the
    // captureless lambda can reach the string only this way.
    drop = dir.path() + "/n7/pcb7.sys";
    const ChildResult r = start_with(
        {"kelvane", "door.cfg"},
        [] {
            door_drop_option = drop.c_str();
            door_drop_option_is_file = 1;
        },
        [] { console_printf("[user=%s|city=%s|node=%d]", door.user_name, door.city, door.node); });
    EXPECT_EQ(r.exit_code, 200) << r.console;
    EXPECT_NE(r.console.find("[user=WANDA CALLER|city=SPRINGFIELD, IL|node=3]"), std::string::npos) << r.console;
}

// --node auto: the node is the one the platform takes for the session,
// whatever the drop file says; a local session's is its drop file's, and
// where none could be taken the drop file's holds too. DORINFOn.DEF is
// never looked for: the node is not known when the drop file is read.
TEST_F(Startup, NodeAutoIsTheNodeThePlatformTakes)
{
    config("RBBS", ".");
    dir.write("DORINFO1.DEF", dorinfo("JANE", "FIRST"));
    // A trap for the case where node 5 is taken: a start-up that looked for the node's own file
    // would show this caller in place of JANE FIRST.
    dir.write("DORINFO5.DEF", dorinfo("NOT", "THIS"));
    struct Case {
        // The node the simulated platform hands out; 0 means that it had none to give.
        int picked;
        const char* local;
        const char* expected;
    } cases[] = {{5, nullptr, "[user=JANE FIRST|node=5]"},
                 {0, nullptr, "[user=JANE FIRST|node=1]"},
                 {5, "LOCAL", "[user=Ann|node=1]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Declared once and assigned on each pass, because the lambda below captures nothing and
        // reads the variable directly.
        static int picked;
        picked = c.picked;
        std::vector<std::string> args = {"kelvane", "door.cfg"};
        if (c.local)
            args.push_back(c.local);
        const ChildResult r = start_with(
            args,
            [] {
                // Queued in all three cases, but only the LOCAL one asks for a name and uses it.
                sim_console_input("Ann");
                sim_session_picks(picked);
                door_node_option = NODE_AUTO;
            },
            [] { console_printf("[user=%s|node=%d]", door.user_name, door.node); });
        EXPECT_NE(r.console.find(c.expected), std::string::npos) << r.console;
    }
}

// A local session takes its node from the command line too.
TEST_F(Startup, LocalSessionTakesTheNode)
{
    config("GAP", ".");
    const ChildResult r = start_with({"kelvane", "door.cfg", "LOCAL"},
                                     [] {
                                         sim_console_input("Ann");
                                         // There is no drop file in this session, so 6 can come
                                         // from the option alone.
                                         door_node_option = 6;
                                     },
                                     [] { console_printf("[node=%d]", door.node); });
    EXPECT_NE(r.console.find("[node=6]"), std::string::npos) << r.console;
}

// Each start-up message stays as it is; the sysop's note after it names
// the file as the host does and says what it lacks. "{}" stands for the
// fixture's directory, "{UP}" for it upper-cased as a configuration line
// is.
struct NoteCase {
    // Ends the test's name; the fields after it hold the files to make, the arguments and both
    // expected texts.
    const char* name;
    std::function<void(const TempDir&)> make;
    const char* args;     // after the program name
    const char* message;  // the console's text, as it always was
    const char* note;     // the note's line, without its newline, as is_note takes it
    bool posix_only;      // the note words the POSIX look-up
};

class StartupNote : public Startup, public ::testing::WithParamInterface<NoteCase> {};

// Works on its own copy of the text. With the directory /tmp/a, "{UP}/BBS" becomes "/TMP/A/BBS"
// and "<{}/door.sys>" becomes "</tmp/a/door.sys>".
std::string filled(std::string s, const std::string& dir)
{
    std::string up = dir;
    // Only a to z are changed; other bytes of the path stay as they are.
    for (char& c : up)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    // Each round searches from the start until no mark is left, so a text may name the directory
    // several times, as the look-up notes do.
    for (size_t at; (at = s.find("{UP}")) != std::string::npos;)
        s.replace(at, 4, up);
    for (size_t at; (at = s.find("{}")) != std::string::npos;)
        s.replace(at, 2, dir);
    return s;
}

TEST_P(StartupNote, MessageAsItWasAndTheNoteAfterIt)
{
    const NoteCase& c = GetParam();
    c.make(dir);
    const ChildResult r = start(command_line(c.args));
    EXPECT_EQ(r.exit_code, 1);
    // Equality with the whole console also proves that the note is not printed there; it arrives
    // separately in r.notes.
    EXPECT_EQ(r.console, filled(c.message, dir.path()));
    EXPECT_EQ(r.sent, "") << "nothing reaches the caller's line";
    // Where the file system is not POSIX the look-up is worded differently, so only its opening
    // words are checked. The other notes must match in full everywhere.
    if (c.posix_only && !posix_file_system())
        EXPECT_EQ(r.notes.find("looked up as "), 0u) << r.notes;
    else
        EXPECT_TRUE(is_note(r.notes, filled(c.note, dir.path()))) << r.notes;
}

// The same five lines as the fixture's config, but returned as text, so that the table's functions
// can write them without the fixture and under any name.
std::string config_of(const std::string& type, const std::string& path)
{
    return type + "\n" + path + "\nThe Sysop\nThe Board\n0\n";
}

// Filler for files in which only the number of lines counts: "COM0:\n" with lines(19) makes a drop
// file of 20 lines.
std::string lines(int n)
{
    std::string s;
    for (int i = 1; i <= n; i++)
        s += "x\n";
    return s;
}

// The message shows the configured path in upper case, while the note uses the spelling found on
// disk: NODE1 is matched as Node1, but NODE9, which nothing matches, stays as it was asked for.
// The counts include a last line without a newline, so "GAP" alone is "1 line", in the singular.
INSTANTIATE_TEST_SUITE_P(Cases, StartupNote, ::testing::Values(
    NoteCase{"drop_file_missing_in_a_directory_of_other_case",
             [](const TempDir& d) {
                 d.mkdir("bbs");
                 d.mkdir("bbs/Node1");
                 d.write("door.cfg", config_of("GAP", d.path() + "/bbs/node1"));
             },
             "door.cfg", "\xfe ERROR: {UP}/BBS/NODE1\\DOOR.SYS not found!\a\a\n",
             "looked up as <{}/bbs/Node1/DOOR.SYS>: no DOOR.SYS in {}/bbs/Node1, exactly or in any letter case", true},
    NoteCase{"drop_directory_missing",
             [](const TempDir& d) {
                 d.mkdir("bbs");
                 d.write("door.cfg", config_of("WWIV", d.path() + "/bbs/node9"));
             },
             "door.cfg", "\xfe ERROR: {UP}/BBS/NODE9\\CHAIN.TXT not found!\a\a\n",
             "looked up as <{}/bbs/NODE9/CHAIN.TXT>: no NODE9 in {}/bbs, exactly or in any letter case", true},
    NoteCase{"drop_directory_a_file",
             [](const TempDir& d) {
                 d.write("node1", "a file");
                 d.write("door.cfg", config_of("GAP", d.path() + "/node1"));
             },
             "door.cfg", "\xfe ERROR: {UP}/NODE1\\DOOR.SYS not found!\a\a\n",
             "looked up as <{}/node1/DOOR.SYS>: {}/node1 is not a directory", true},
    NoteCase{"drop_file_a_directory",
             [](const TempDir& d) {
                 d.mkdir("door.sys");
                 d.write("door.cfg", config_of("GAP", d.path()));
             },
             "door.cfg", "\xfe ERROR opening file: {UP}\\DOOR.SYS!\a\a\n", "<{}/door.sys>: a directory, not a file",
             false},
    NoteCase{"drop_file_of_20_lines",
             [](const TempDir& d) {
                 d.write("door.sys", "COM0:\n" + lines(19));
                 d.write("door.cfg", config_of("GAP", d.path()));
             },
             "door.cfg", "\xfe Error reading file: {UP}\\DOOR.SYS!\n\a\a", "<{}/door.sys> has 20 lines of the 36 needed",
             false},
    NoteCase{"pcboard_record_short",
             [](const TempDir& d) {
                 d.write("PCBOARD.SYS", std::string(100, ' '));
                 d.write("door.cfg", config_of("PCB", d.path()));
             },
             "door.cfg", "\xfe Error reading file: {UP}\\PCBOARD.SYS!\n\a\a",
             "<{}/PCBOARD.SYS> has 100 bytes of the 128 its record needs", false},
    NoteCase{"config_of_two_lines",
             [](const TempDir& d) {
                 d.mkdir("etc");
                 d.write("etc/short.cfg", "GAP\n.\n");
             },
             "etc/short.cfg", "\xfe Error reading file: ETC/SHORT.CFG!\n\a\a", "<etc/short.cfg> has 2 lines of the 5 needed",
             false},
    NoteCase{"config_of_one_line", [](const TempDir& d) { d.write("door.cfg", "GAP"); }, "door.cfg",
             "\xfe Error reading file: DOOR.CFG!\n\a\a", "<door.cfg> has 1 line of the 5 needed", false},
    NoteCase{"config_missing", [](const TempDir&) {}, "nosuch.cfg", "\xfe ERROR: Unable to open file: NOSUCH.CFG!\a\a\n",
             "looked up as <NOSUCH.CFG>: no NOSUCH.CFG in the current directory, {}, exactly or in any letter case", true},
    NoteCase{"type_with_a_blank_at_its_end", [](const TempDir& d) { d.write("door.cfg", config_of("GAP ", ".")); },
             "door.cfg", "\xfe Invalid BBS type GAP !\a\a\n",
             "line 1 of <door.cfg> is \"GAP \" (a blank at its end); the types are GAP, PCB, SF, RBBS, WC, TRIBBS, WWIV "
             "and DOOR32",
             false},
    NoteCase{"type_with_a_blank_at_its_start", [](const TempDir& d) { d.write("door.cfg", config_of(" wc", ".")); },
             "door.cfg", "\xfe Invalid BBS type  WC!\a\a\n",
             "line 1 of <door.cfg> is \" WC\" (a blank at its start); the types are GAP, PCB, SF, RBBS, WC, TRIBBS, WWIV "
             "and DOOR32",
             false},
    NoteCase{"type_unknown_its_control_characters_shown",
             [](const TempDir& d) { d.write("door.cfg", config_of("GAP\x1b[2J", ".")); }, "door.cfg",
             "\xfe Invalid BBS type GAP^[[2J!\a\a\n",
             "line 1 of <door.cfg> is \"GAP^[[2J\"; the types are GAP, PCB, SF, RBBS, WC, TRIBBS, WWIV and DOOR32", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A read that fails says so, and after which line.
TEST_F(Startup, NoteOfAFailedReadSaysAfterWhichLine)
{
    config("GAP", dir.path());
    sim_file_fault("DOOR.CFG", SimFileFault::READ_ERROR, dir.read("door.cfg").size() - 1);
    const ChildResult r = start({"kelvane", "door.cfg"});
    EXPECT_EQ(r.console, "\xfe Error reading file: DOOR.CFG!\n\a\a");
    EXPECT_TRUE(is_note(r.notes, "<door.cfg>: reading failed after line 4")) << r.notes;
}

// With --node, a drop file that names another node is the log's note; the
// door goes on as that node.
TEST_F(Startup, DropFileOfAnotherNodeIsNotedInTheLog)
{
    config("GAP", dir.path());
    std::string drop = door_sys("COM0:", "0");
    size_t line4 = 0;
    for (int line = 1; line < 4; line++)
        line4 = drop.find('\n', line4) + 1;
    drop.replace(line4, 1, "2");  // node 2
    dir.write("DOOR.SYS", drop);
    // Node 1 disagrees with the file's 2 and must be noted; node 2 agrees and must leave no such
    // words. Both sessions start.
    for (int16_t node : {1, 2}) {
        static int16_t option;
        option = node;
        const ChildResult r = start_with({"kelvane", "door.cfg"}, [] { door_node_option = option; }, [] {
            // Printed ahead of the log, so that the node can be checked at position 0 and the rest
            // of the console is the log's text.
            console_printf("[node=%d]", door.node);
            dos_console_write(sim_log().data(), sim_log().size());
        });
        EXPECT_EQ(r.exit_code, 200) << r.console;
        EXPECT_EQ(r.console.find("[node=" + std::to_string(node) + "]"), 0u) << r.console;
        const size_t at = r.console.find("this door is node");
        EXPECT_EQ(at != std::string::npos, node == 1) << r.console;
        if (at != std::string::npos) {
            // The piece runs from the note's first words up to and including its newline, hence
            // the + 1, since is_note is given a line that still has its newline.
            EXPECT_TRUE(is_note(r.console.substr(at, r.console.find('\n', at) + 1 - at),
                                "this door is node 1 (--node), but its drop file <" + dir.path() +
                                    "/DOOR.SYS> says node 2: the configuration may name another node's drop file"))
                << r.console;
        }
        EXPECT_EQ(r.notes, "") << "a note of the log alone";
    }
}

// Families that give no node are never taken for another node's.
TEST_F(Startup, DropFileWithoutANodeIsNoOthers)
{
    config("RBBS", dir.path());
    // Twelve lines are enough for this family to be read, and none of them gives a node. With node
    // 4 and no DORINFO4.DEF the door falls back to this file.
    dir.write("DORINFO1.DEF", lines(12));
    const ChildResult r = start_with({"kelvane", "door.cfg"}, [] { door_node_option = 4; }, [] {
        console_printf("[node=%d]", door.node);
        dos_console_write(sim_log().data(), sim_log().size());
    });
    EXPECT_EQ(r.exit_code, 200) << r.console;
    EXPECT_EQ(r.console.find("[node=4]"), 0u) << r.console;
    // A missing node must not be taken as a different one: neither 0 nor 1 may be reported against
    // the node 4 that was asked for.
    EXPECT_EQ(r.console.find("says node"), std::string::npos) << r.console;
}
}  // namespace
