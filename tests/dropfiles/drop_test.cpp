// DOOR.SYS and DORINFO1.DEF as real BBS packages write them.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "door/reading.h"
#include "door/text.h"
#include "dropfiles/dropfiles.h"
#include "tests/dropfiles/drop_fixture.h"

namespace {

// Writes sample DOOR.SYS and DORINFO1.DEF files into the fixture's directory, runs the readers on
// them and checks what they leave in the global door. Two builders give a good file as a vector of
// lines, so a case changes the lines it is about and joins the rest as they are. Field checks call
// the reader in the test itself; reads meant to fail go through fails(), which hands back exit
// code, console text and notes. A last table gives seven readers a file of just enough lines, then
// one a line shorter.
std::vector<std::string> door_sys_lines()
{
    std::vector<std::string> l(36, "x");
    l[0] = "COM2:";
    l[1] = "19200";
    l[3] = "3";
    l[9] = "Jane Doe";
    l[10] = "Springfield";
    l[11] = "555-0100";
    l[14] = "50";
    l[18] = "45";
    l[19] = "GR";
    l[35] = "JD";
    return l;
}

std::vector<std::string> dorinfo_lines()
{
    return {"THE BOARD", "SYSOP", "NAME", "COM1", "38400 BAUD,N,8,1", "0", "JOHN", "SMITH", "SPRINGFIELD", "1",
            "20", "30"};
}

struct DoorSysCase {
    const char* name;
    std::function<std::string()> file;
    int16_t com;
    int32_t baud;
    int16_t ansi;
    const char* user;
    const char* alias;
};

class DoorSys : public Drop, public ::testing::WithParamInterface<DoorSysCase> {};

TEST_P(DoorSys, Fields)
{
    const DoorSysCase& c = GetParam();
    dir.write("DOOR.SYS", c.file());
    read_door_sys();
    EXPECT_EQ(door.com_port, c.com);
    EXPECT_EQ(door.baud_rate, c.baud);
    EXPECT_EQ(door.ansi, c.ansi);
    EXPECT_STREQ(door.user_name, c.user);
    EXPECT_STREQ(door.alias, c.alias);
    EXPECT_EQ(door.error_correcting, 0);
    EXPECT_EQ(cur_file, nullptr) << "closed";
}

INSTANTIATE_TEST_SUITE_P(Cases, DoorSys, ::testing::Values(
    DoorSysCase{"lf", [] { return join_lines(door_sys_lines()); }, 2, 19200, 1, "Jane Doe", "JD"},
    DoorSysCase{"crlf", [] { return join_lines(door_sys_lines(), "\r\n"); }, 2, 19200, 1, "Jane Doe", "JD"},
    DoorSysCase{"mixed_endings", [] {
        std::string s;
        int i = 0;
        for (const std::string& l : door_sys_lines())
            s += l + (i++ % 2 ? "\r\n" : "\n");
        return s;
    }, 2, 19200, 1, "Jane Doe", "JD"},
    DoorSysCase{"com0_is_local", [] { auto l = door_sys_lines(); l[0] = "COM0:"; l[1] = "2400"; return join_lines(l); },
                0, 0, 1, "Jane Doe", "JD"},
    DoorSysCase{"com1_no_colon", [] { auto l = door_sys_lines(); l[0] = "COM1"; return join_lines(l); }, 1, 19200, 1, "Jane Doe", "JD"},
    DoorSysCase{"prefix_too_short", [] { auto l = door_sys_lines(); l[0] = "CO"; return join_lines(l); }, 0, 0, 1, "Jane Doe", "JD"},
    DoorSysCase{"blanks_before_numbers", [] { auto l = door_sys_lines(); l[1] = "   38400"; l[0] = "COM 3"; return join_lines(l); }, 3, 38400, 1, "Jane Doe", "JD"},
    DoorSysCase{"letter_first_is_zero", [] { auto l = door_sys_lines(); l[1] = "N19200"; return join_lines(l); }, 2, 0, 1, "Jane Doe", "JD"},
    DoorSysCase{"gr_lower_case", [] { auto l = door_sys_lines(); l[19] = "gr"; return join_lines(l); }, 2, 19200, 0, "Jane Doe", "JD"},
    DoorSysCase{"gr_with_blank", [] { auto l = door_sys_lines(); l[19] = "GR "; return join_lines(l); }, 2, 19200, 0, "Jane Doe", "JD"},
    DoorSysCase{"52_lines", [] { auto l = door_sys_lines(); l.resize(52, "extra"); return join_lines(l); }, 2, 19200, 1, "Jane Doe", "JD"},
    DoorSysCase{"31_lines_and_21_blank", [] { auto l = door_sys_lines(); l.resize(31); l.resize(52, ""); return join_lines(l); }, 2, 19200, 1, "Jane Doe", ""},
    DoorSysCase{"text_kept_whole", [] { auto l = door_sys_lines(); l[9] = "  Jane Doe "; return join_lines(l); }, 2, 19200, 1, "  Jane Doe ", "JD"},
    DoorSysCase{"text_cut_at_80", [] { auto l = door_sys_lines(); l[9] = std::string(200, 'n'); return join_lines(l); }, 2, 19200, 1,
                "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", "JD"},
    // 300 characters read as two lines: the name comes from the rest, the
    // graphics flag from the minutes line, the alias from line 35.
    DoorSysCase{"long_line_shifts_the_rest", [] { auto l = door_sys_lines(); l[8] = std::string(300, 'z'); return join_lines(l); },
                2, 19200, 0, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", "x"},
    // Exactly 255 characters fill the line and are still one line, CR LF or not.
    DoorSysCase{"line_of_255_is_one_line", [] { auto l = door_sys_lines(); l[8] = std::string(255, 'z'); return join_lines(l, "\r\n"); },
                2, 19200, 1, "Jane Doe", "JD"},
    DoorSysCase{"line_of_510_is_two_lines", [] { auto l = door_sys_lines(); l[8] = std::string(510, 'z'); return join_lines(l); },
                2, 19200, 0, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", "x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Drop, DoorSysOtherFields)
{
    dir.write("DOOR.SYS", join_lines(door_sys_lines()));
    read_door_sys();
    EXPECT_EQ(door.node, 3);
    EXPECT_STREQ(door.city, "Springfield");
    EXPECT_STREQ(door.phone, "555-0100");
    EXPECT_EQ(door.security_level, 50);
    EXPECT_EQ(door.minutes_allowed, 45);
}

// drop_path is upper case while the directory is Node1 and the file door.sys, so the look-up must
// match both names without regard to case, also on a host whose file system tells cases apart.
TEST_F(Drop, LowerCaseNameInADirectoryOfOtherCase)
{
    dir.mkdir("Node1");
    dir.write("Node1/door.sys", join_lines(door_sys_lines()));
    // The third argument is the room left, less one for the terminator that strncat adds itself,
    // so a long temporary path cannot run past drop_path.
    strncat(door.drop_path, "NODE1\\", DOOR_TEXT - 1 - strlen(door.drop_path));
    read_door_sys();
    EXPECT_STREQ(door.user_name, "Jane Doe");
}

struct FailCase {
    const char* name;
    std::function<std::string()> file;  // null: no file
    const char* message;                // %s: the full path
};
class DoorSysFails : public Drop, public ::testing::WithParamInterface<FailCase> {};

TEST_P(DoorSysFails, WithItsMessage)
{
    const FailCase& c = GetParam();
    // An empty std::function tests false, so the missing case leaves the directory without the
    // file.
    if (c.file)
        dir.write("DOOR.SYS", c.file());
    const ChildResult r = fails(read_door_sys);
    EXPECT_EQ(r.exit_code, 1);
    char want[512];
    snprintf(want, sizeof want, c.message, (std::string(door.drop_path) + "DOOR.SYS").c_str());
    EXPECT_EQ(r.console, want);
}

INSTANTIATE_TEST_SUITE_P(Cases, DoorSysFails, ::testing::Values(
    FailCase{"missing", nullptr, "\xfe ERROR: %s not found!\a\a\n"},
    FailCase{"one_line_short", [] { auto l = door_sys_lines(); l.pop_back(); return join_lines(l); },
             "\xfe Error reading file: %s!\n\a\a"},
    FailCase{"empty", [] { return std::string(); }, "\xfe Error reading file: %s!\n\a\a"},
    FailCase{"ctrl_z_in_the_middle", [] { auto l = door_sys_lines(); l[20] = "\x1a"; return join_lines(l); },
             "\xfe Error reading file: %s!\n\a\a"},
    FailCase{"binary", [] { std::string s; for (int i = 0; i < 4096; i++) s += char(i * 7 % 251 + 1); return s; },
             "\xfe Error reading file: %s!\n\a\a"},
    FailCase{"long_lines_still_short", [] { return join_lines(std::vector<std::string>(2, std::string(4000, 'w'))); },
             "\xfe Error reading file: %s!\n\a\a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Drop, MissingDirectoryNamesTheFullPath)
{
    // Replaces the directory SetUp made with a path in DOS form; the message must show it as the
    // session holds it, not as the host would write it.
    copy_text(door.drop_path, "C:\\BBS\\", DOOR_TEXT);
    const ChildResult r = fails(read_door_sys);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.console, "\xfe ERROR: C:\\BBS\\DOOR.SYS not found!\a\a\n");
}

TEST_F(Drop, ExistsButCannotBeOpened)
{
    dir.mkdir("DOOR.SYS");  // there, but no file: even root cannot open it as one
    const ChildResult r = fails(read_door_sys);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.console, "\xfe ERROR opening file: " + std::string(door.drop_path) + "DOOR.SYS!\a\a\n");
}

TEST_F(Drop, HugeFileWithLongLinesFillsFieldsWithinTheirSizes)
{
    std::string s;
    // Only the first line matters: its 10000 letters a make 39 full pieces and a rest, more than
    // the 36 lines read, so the name and the alias are both runs of a.
    for (int i = 0; i < 200; i++)
        s += std::string(10000, char('a' + i % 26)) + "\n";
    dir.write("DOOR.SYS", s);
    read_door_sys();
    EXPECT_EQ(strlen(door.user_name), 80u);
    EXPECT_EQ(strlen(door.alias), 80u);
    EXPECT_EQ(door.com_port, 0);
    EXPECT_EQ(door.baud_rate, 0);
}

// DORINFO1.DEF
TEST_F(Drop, DorinfoFields)
{
    dir.write("DORINFO1.DEF", join_lines(dorinfo_lines(), "\r\n"));
    read_dorinfo_def();
    // No phone and no node in this file.
    expect_caller({"JOHN SMITH", "JOHN SMITH", "SPRINGFIELD", "", 1, 20, 30, 1, 0, 38400, 1});
}

struct DorinfoCase {
    const char* name;
    // Counted from 1, as in the file; the test subtracts 1 for the vector.
    size_t line;
    const char* value;
    std::function<void()> check;
};
class Dorinfo : public Drop, public ::testing::WithParamInterface<DorinfoCase> {};

TEST_P(Dorinfo, LineRules)
{
    auto l = dorinfo_lines();
    l[GetParam().line - 1] = GetParam().value;
    dir.write("dorinfo1.def", join_lines(l));
    read_dorinfo_def();
    GetParam().check();
}

INSTANTIATE_TEST_SUITE_P(Cases, Dorinfo, ::testing::Values(
    DorinfoCase{"speed_zero_with_text", 5, "0 BAUD", [] { EXPECT_EQ(door.baud_rate, 0); EXPECT_EQ(door.com_port, 1); }},
    DorinfoCase{"speed_with_blanks", 5, "  9600", [] { EXPECT_EQ(door.baud_rate, 9600); }},
    DorinfoCase{"ansi_one", 10, "1", [] { EXPECT_EQ(door.ansi, 1); }},
    DorinfoCase{"ansi_two_is_no_ansi", 10, "2", [] { EXPECT_EQ(door.ansi, 0); }},
    DorinfoCase{"ansi_zero", 10, "0", [] { EXPECT_EQ(door.ansi, 0); }},
    DorinfoCase{"ansi_three", 10, "3", [] { EXPECT_EQ(door.ansi, 0); }},
    DorinfoCase{"ansi_two_trailing_blank", 10, "2 ", [] { EXPECT_EQ(door.ansi, 0); }},
    DorinfoCase{"blank_line_3", 3, "", [] { EXPECT_STREQ(door.user_name, "JOHN SMITH"); }},
    DorinfoCase{"blank_last_name", 8, "", [] { EXPECT_STREQ(door.user_name, "JOHN "); }},
    DorinfoCase{"names_kept_as_written", 7, "jOhN ", [] { EXPECT_STREQ(door.user_name, "jOhN  SMITH"); }},
    DorinfoCase{"joined_name_cut_at_80", 7, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                [] { EXPECT_EQ(strlen(door.user_name), 80u); EXPECT_EQ(std::string(door.user_name), std::string(80, 'F')); }},
    DorinfoCase{"com0", 4, "COM0", [] { EXPECT_EQ(door.com_port, 0); EXPECT_EQ(door.baud_rate, 38400); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Drop, DorinfoOneLineShort)
{
    auto l = dorinfo_lines();
    l.pop_back();
    dir.write("DORINFO1.DEF", join_lines(l));
    const ChildResult r = fails(read_dorinfo_def);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.console, "\xfe Error reading file: " + std::string(door.drop_path) + "DORINFO1.DEF!\n\a\a");
}


// Each text reader's file one line short: the note tells the lines it has
// and the lines its reader reads, and a file of those lines reads whole.
struct NeededCase {
    const char* file;
    void (*reader)();
    int lines;  // the reader's last line
};
class LinesNeeded : public Drop, public ::testing::WithParamInterface<NeededCase> {};

TEST_P(LinesNeeded, ShortFileSaysHowManyOfHowMany)
{
    const NeededCase& c = GetParam();
    // A 0 on each line is enough for these readers: no content is refused, so only the number of
    // lines decides.
    const std::vector<std::string> lines(size_t(c.lines), "0");
    dir.write(c.file, join_lines(lines));
    EXPECT_TRUE(fails(c.reader).returned) << c.lines << " lines are enough";
    dir.write(c.file, join_lines(std::vector<std::string>(lines.begin(), lines.end() - 1)));
    const ChildResult r = fails(c.reader);
    EXPECT_EQ(r.console, "\xfe Error reading file: " + path_of(c.file) + "!\n\a\a");
    // The console names the file in DOS form, under the upper-cased drop_path, while the note
    // names it as the host does, with the directory as created and a forward slash.
    EXPECT_TRUE(is_note(r.notes, "<" + dir.path() + "/" + c.file + "> has " + std::to_string(c.lines - 1) +
                                     " lines of the " + std::to_string(c.lines) + " needed"))
        << r.notes;
}

INSTANTIATE_TEST_SUITE_P(Families, LinesNeeded, ::testing::Values(
    NeededCase{"DOOR.SYS", read_door_sys, 36}, NeededCase{"DORINFO1.DEF", read_dorinfo_def, 12},
    NeededCase{"CALLINFO.BBS", read_callinfo_bbs, 35}, NeededCase{"SFDOORS.DAT", read_sfdoors_dat, 24},
    NeededCase{"CHAIN.TXT", read_chain_txt, 21}, NeededCase{"TRIBBS.SYS", read_tribbs_sys, 19},
    NeededCase{"DOOR32.SYS", read_door32_sys, 11}),
    [](const auto& info) {
        std::string n = info.param.file;
        // GoogleTest takes only letters, digits and underscores in these names, so DOOR.SYS
        // becomes DOOR_SYS. Each file in the table must have a dot, or find gives npos and the
        // index is out of range.
        n[n.find('.')] = '_';
        return n;
    });
}  // namespace
