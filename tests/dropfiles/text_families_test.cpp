// CALLINFO.BBS, SFDOORS.DAT, CHAIN.TXT, TRIBBS.SYS and DOOR32.SYS: the text readers
// that follow the same pattern, on files as their BBSes write them.
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "platform/ports.h"
#include "tests/dropfiles/drop_fixture.h"

namespace {

// Puts five text readers through the same trials, with one Family record for each: its file, its
// reader, a good sample and the caller that sample must give. Tables of variants, bad files and
// short reads are combined with all five, so a rule they share is written once; the Lines suites
// then change a single line of one sample. Good reads run in the test and are judged by the global
// door, failing ones in a child by exit code, console text and note. NamedLine goes on to
// drop_named_line, which works on what the reader left.
struct Family {
    const char* word;
    const char* file;
    void (*reader)();
    std::vector<std::string> (*lines)();
    size_t last_line;  // the last line the reader reads
    // An empty city or phone here also means that the file gives none; AnyBytes relies on that to
    // know which fields to check.
    Caller sample;     // what the sample gives
};

const Family wc{"WC", "CALLINFO.BBS", read_callinfo_bbs, callinfo_bbs_lines, 35,
                {"Wanda Caller", "Wanda Caller", "Springfield, IL", "217-555-0100", 1, 77, 33, 3, 1, 9600, 2}};
const Family sf{"SF", "SFDOORS.DAT", read_sfdoors_dat, sfdoors_dat_lines, 24,
                {"Wanda Caller", "Wanda Caller", "", "", 1, 77, 33, 3, 1, 9600, 2}};
const Family wwiv{"WWIV", "CHAIN.TXT", read_chain_txt, chain_txt_lines, 21,
                  {"Wanda Caller", "WandaC", "", "", 1, 77, 33, 1, 0, 9600, 2}};
const Family tribbs{"TRIBBS", "TRIBBS.SYS", read_tribbs_sys, tribbs_sys_lines, 19,
                    {"Wanda Caller", "WandaC", "", "217-555-0100", 1, 77, 33, 3, 1, 9600, 2}};
const Family door32{"DOOR32", "DOOR32.SYS", read_door32_sys, door32_sys_lines, 11,
                    {"Wanda Caller", "WandaC", "", "", 1, 77, 33, 3, 0, 9600, 1}};
// A family added here joins the Sample, BadFile, ShortReads and AnyBytes suites and the
// error-correcting test at the end; its own line rules need a Lines suite.
const Family* const families[] = {&wc, &sf, &wwiv, &tribbs, &door32};

// Changes A to Z only, so digits and the dot stay: DOOR32.SYS becomes door32.sys.
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Variants of the sample that must all read alike: file name and content.
struct Variant {
    const char* name;
    std::function<std::string(const Family&)> file_name;
    std::function<std::string(const Family&)> content;
};

const Variant variants[] = {
    {"lf", [](const Family& f) { return f.file; }, [](const Family& f) { return join_lines(f.lines()); }},
    {"crlf", [](const Family& f) { return f.file; }, [](const Family& f) { return join_lines(f.lines(), "\r\n"); }},
    {"mixed_endings", [](const Family& f) { return f.file; },
     [](const Family& f) {
         std::string s;
         int i = 0;
         for (const std::string& l : f.lines())
             s += l + (i++ % 3 ? "\r\n" : "\n");
         return s;
     }},
    {"lower_case_name", [](const Family& f) { return lower(f.file); },
     [](const Family& f) { return join_lines(f.lines(), "\r\n"); }},
    {"just_the_lines_read_last_unterminated", [](const Family& f) { return f.file; },
     [](const Family& f) {
         auto l = f.lines();
         l.resize(f.last_line);
         const std::string s = join_lines(l, "\r\n");
         // Cuts the final CR LF, two characters, so the last needed line stops at the end of the
         // file and must still count.
         return s.substr(0, s.size() - 2);
     }},
    {"extra_lines_then_ctrl_z", [](const Family& f) { return f.file; },
     [](const Family& f) {
         auto l = f.lines();
         l.resize(l.size() + 20, "extra");
         return join_lines(l, "\r\n") + "\x1a";
     }},
};

class Sample : public Drop, public ::testing::WithParamInterface<std::tuple<const Family*, Variant>> {};

TEST_P(Sample, GivesTheCaller)
{
    const Family& f = *std::get<0>(GetParam());
    const Variant& v = std::get<1>(GetParam());
    dir.write(v.file_name(f), v.content(f));
    f.reader();
    expect_caller(f.sample);
    EXPECT_STREQ(door.sysop_name, "") << "a reader writes only the caller's fields";
}

// Names join the two parts, as in WC_crlf; five families with six variants make 30 tests.
INSTANTIATE_TEST_SUITE_P(Families, Sample, ::testing::Combine(::testing::ValuesIn(families), ::testing::ValuesIn(variants)),
    [](const auto& info) { return std::string(std::get<0>(info.param)->word) + "_" + std::get<1>(info.param).name; });

// Bad files end start-up with the file's message and code 1.
struct Bad {
    const char* name;
    // Puts the bad file, or a good one with a fault set on it, in place before the reader runs.
    // The missing case does nothing here.
    std::function<void(const TempDir&, const Family&)> make;
    const char* message;  // %s: the full path
    // The sysop's note after it, "{}" for the directory as the host names
    // it, "*" for any number.
    std::function<std::string(const Family&)> note;
};

// Words the note for a short file. n counts the lines before the end of the text, and only 1 takes
// the singular: an empty CALLINFO.BBS has 0 lines of the 35 needed.
std::string has_lines(const Family& f, size_t n)
{
    return std::string("<{}/") + f.file + "> has " + std::to_string(n) + (n == 1 ? " line" : " lines") + " of the " +
           std::to_string(f.last_line) + " needed";
}


const char* const reading = "\xfe Error reading file: %s!\n\a\a";

// Rows differ in where the failure comes from: the look-up, the opening, too few lines or a read
// error. The first two have console messages of their own; the others share one, and only the note
// tells them apart.
const Bad bads[] = {
    {"missing", [](const TempDir&, const Family&) {}, "\xfe ERROR: %s not found!\a\a\n",
     [](const Family& f) {
         return "looked up as <{}/" + std::string(f.file) + ">: no " + f.file + " in {}, exactly or in any letter case";
     }},
    {"a_directory", [](const TempDir& d, const Family& f) { d.mkdir(lower(f.file)); },
     "\xfe ERROR opening file: %s!\a\a\n", [](const Family& f) { return "<{}/" + lower(f.file) + ">: a directory, not a file"; }},
    {"empty", [](const TempDir& d, const Family& f) { d.write(f.file, ""); }, reading,
     [](const Family& f) { return has_lines(f, 0); }},
    {"one_line_short", [](const TempDir& d, const Family& f) {
         auto l = f.lines();
         l.resize(f.last_line - 1);
         d.write(f.file, join_lines(l, "\r\n"));
     }, reading, [](const Family& f) { return has_lines(f, f.last_line - 1); }},
    {"ctrl_z_before_the_last_line", [](const TempDir& d, const Family& f) {
         auto l = f.lines();
         l[f.last_line - 2] = "\x1a";
         d.write(f.file, join_lines(l));
     }, reading, [](const Family& f) { return has_lines(f, f.last_line - 2); }},
    {"binary", [](const TempDir& d, const Family& f) {
         std::string s;
         // 7 and 251 have no common divisor, so the bytes run through 0 to 250 in each stretch of
         // 251. The first line feed is at byte 109, ahead of the Ctrl-Z.
         for (int i = 0; i < 100000; i++)
             s += char(i * 7 % 251);  // NULs and control codes; a Ctrl-Z at byte 183
         d.write(f.file, s);
     }, reading, [](const Family& f) { return std::string("<{}/") + f.file + "> has * line* of the * needed"; }},
    {"a_megabyte_after_a_ctrl_z", [](const TempDir& d, const Family& f) {
         // Two lines stand before the Ctrl-Z; the 50000 after it must not be counted, though they
         // would be more than enough.
         d.write(f.file, "1\r\nWanda\r\n\x1a" + join_lines(std::vector<std::string>(50000, "after the end")));
     }, reading, [](const Family& f) { return has_lines(f, 2); }},
    // What reading the file meets on the machine.
    {"there_but_does_not_open", [](const TempDir& d, const Family& f) {
         d.write(f.file, join_lines(f.lines(), "\r\n"));
         sim_file_fault(f.file, SimFileFault::UNOPENABLE);
     }, "\xfe ERROR opening file: %s!\a\a\n",
     [](const Family& f) { return std::string("<{}/") + f.file + ">: unopenable: the simulated PC's fault"; }},
    {"read_error_half_way", [](const TempDir& d, const Family& f) {
         const std::string s = join_lines(f.lines(), "\r\n");
         d.write(f.file, s);
         // Half way is a byte offset, and the line it falls in depends on the sample, so the note
         // leaves the number open.
         sim_file_fault(f.file, SimFileFault::READ_ERROR, s.size() / 2);
     }, reading, [](const Family& f) { return std::string("<{}/") + f.file + ">: reading failed after line *"; }},
    {"read_error_inside_the_last_line", [](const TempDir& d, const Family& f) {
         auto l = f.lines();
         d.write(f.file, join_lines(l, "\r\n"));
         // The file is already written in full. The vector is cut here only to measure where the
         // last needed line starts; one byte more puts the error inside that line. A line begun
         // but not finished does not count, so the note names last_line - 1, which is 34 for
         // CALLINFO.BBS.
         l.resize(f.last_line - 1);
         sim_file_fault(f.file, SimFileFault::READ_ERROR, join_lines(l, "\r\n").size() + 1);
     }, reading, [](const Family& f) {
         return std::string("<{}/") + f.file + ">: reading failed after line " + std::to_string(f.last_line - 1);
     }},
    {"cut_short_half_way", [](const TempDir& d, const Family& f) {
         const std::string s = join_lines(f.lines(), "\r\n");
         d.write(f.file, s);
         // The file ends early without a read error, so the note counts lines as it does for a
         // short file.
         sim_file_fault(f.file, SimFileFault::CUT_SHORT, s.size() / 2);
     }, reading, [](const Family& f) { return std::string("<{}/") + f.file + "> has * line* of the * needed"; }},
};

class BadFile : public Drop, public ::testing::WithParamInterface<std::tuple<const Family*, Bad>> {};

TEST_P(BadFile, EndsWithItsMessage)
{
    const Family& f = *std::get<0>(GetParam());
    const Bad& b = std::get<1>(GetParam());
    b.make(dir, f);
    const ChildResult r = fails(f.reader);
    EXPECT_EQ(r.exit_code, 1);
    char want[512];
    snprintf(want, sizeof want, b.message, path_of(f.file).c_str());
    EXPECT_EQ(r.console, want);
    std::string note = b.note(f);
    // Fills in the host's directory at each {}; the missing note has two. The loop ends when none
    // is left, so the path put in must not hold {} itself.
    for (size_t at; (at = note.find("{}")) != std::string::npos;)
        note.replace(at, 2, dir.path());
    if (std::string(b.name) == "missing" && !posix_file_system())
        EXPECT_EQ(r.notes.find("looked up as "), 0u) << r.notes;  // Windows words its own look-up
    else
        EXPECT_TRUE(is_note(r.notes, note)) << r.notes << " is not " << note;
}

INSTANTIATE_TEST_SUITE_P(Families, BadFile, ::testing::Combine(::testing::ValuesIn(families), ::testing::ValuesIn(bads)),
    [](const auto& info) { return std::string(std::get<0>(info.param)->word) + "_" + std::get<1>(info.param).name; });

// Reads that give fewer bytes than asked for are no end: the file reads
// as it does in one piece.
class ShortReads : public Drop, public ::testing::WithParamInterface<std::tuple<const Family*, size_t>> {};

TEST_P(ShortReads, GiveTheCaller)
{
    const Family& f = *std::get<0>(GetParam());
    dir.write(f.file, join_lines(f.lines(), "\r\n"));
    // The number is how many bytes a read gives. With 1, CR and LF come in separate reads; with 7,
    // a read can end inside a line.
    sim_file_fault(f.file, SimFileFault::SHORT_READS, std::get<1>(GetParam()));
    f.reader();
    expect_caller(f.sample);
    EXPECT_EQ(sim_files_open(), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, ShortReads, ::testing::Combine(::testing::ValuesIn(families), ::testing::Values(1, 7)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param)->word) + "_" + std::to_string(std::get<1>(info.param));
    });

class AnyBytes : public Drop, public ::testing::WithParamInterface<const Family*> {};

// Whatever the lines hold, every text stays within its field, terminated.
TEST_P(AnyBytes, KeepTheFieldsWithinTheirSizes)
{
    const Family& f = *GetParam();
    std::string s;
    for (int line = 0; line < 60; line++) {
        for (int i = 0; i < 300 + line * 997 % 3000; i++) {
            const char c = char(1 + (line * 31 + i * 13) % 254);  // never a NUL
            // A line feed would end the line early and a Ctrl-Z the whole file, so both become z.
            // A CR stays in.
            s += c == '\n' || c == 26 ? 'z' : c;
        }
        s += '\n';
    }
    dir.write(f.file, s);
    for (char* field : {door.user_name, door.alias, door.city, door.phone})
        memset(field, 'q', DOOR_TEXT);  // no help from a NUL left behind
    f.reader();
    EXPECT_LT(strnlen(door.user_name, DOOR_TEXT), size_t(DOOR_TEXT));
    EXPECT_LT(strnlen(door.alias, DOOR_TEXT), size_t(DOOR_TEXT));
    // A field the file does not give is still all q, with no terminator, and would fail the check.
    if (f.sample.phone[0]) {
        EXPECT_LT(strnlen(door.phone, DOOR_TEXT), size_t(DOOR_TEXT));
    }
    if (f.sample.city[0]) {
        EXPECT_LT(strnlen(door.city, DOOR_TEXT), size_t(DOOR_TEXT));
    }
}

INSTANTIATE_TEST_SUITE_P(Families, AnyBytes, ::testing::ValuesIn(families),
    [](const auto& info) { return std::string(info.param->word); });

// One line of a sample changed, and what that gives.
struct LineCase {
    const char* name;
    size_t line;
    std::string value;
    std::function<void()> check;
};

// Each family gets a fixture type of its own, and with it a suite with its own cases. F is a
// reference, so it must name an object with static storage, as the records above are.
template <const Family& F>
class Lines : public Drop, public ::testing::WithParamInterface<LineCase> {
protected:
    void read_changed()
    {
        auto l = F.lines();
        l[GetParam().line - 1] = GetParam().value;
        dir.write(F.file, join_lines(l, "\r\n"));
        F.reader();
        GetParam().check();
    }
};

auto case_name = [](const auto& info) { return std::string(info.param.name); };

using CallinfoLines = Lines<wc>;
TEST_P(CallinfoLines, Rules) { read_changed(); }
INSTANTIATE_TEST_SUITE_P(Cases, CallinfoLines, ::testing::Values(
    LineCase{"speed_code_0_is_2400", 2, "0", [] { EXPECT_EQ(door.baud_rate, 2400); }},
    LineCase{"speed_code_1_is_300", 2, "1", [] { EXPECT_EQ(door.baud_rate, 300); }},
    LineCase{"speed_code_2_is_1200", 2, "2", [] { EXPECT_EQ(door.baud_rate, 1200); }},
    LineCase{"speed_code_4_is_19200", 2, " 4", [] { EXPECT_EQ(door.baud_rate, 19200); }},
    LineCase{"speed_code_5_is_local", 2, "5", [] { EXPECT_EQ(door.baud_rate, 0); EXPECT_EQ(door.com_port, 2); }},
    LineCase{"speed_code_6_unchanged", 2, "6", [] { EXPECT_EQ(door.baud_rate, 0); }},
    LineCase{"speed_code_7_unchanged", 2, "7", [] { EXPECT_EQ(door.baud_rate, 0); }},
    LineCase{"speed_code_negative_unchanged", 2, "-1", [] { EXPECT_EQ(door.baud_rate, 0); }},
    // any number not in the table, a bit rate included, leaves the speed alone
    LineCase{"bit_rate_9600_unchanged", 2, "9600", [] { EXPECT_EQ(door.baud_rate, 0); EXPECT_EQ(door.com_port, 2); }},
    LineCase{"bit_rate_57600_unchanged", 2, "57600", [] { EXPECT_EQ(door.baud_rate, 0); }},
    LineCase{"bit_rate_300_unchanged", 2, "300", [] { EXPECT_EQ(door.baud_rate, 0); }},
    LineCase{"speed_code_299_unchanged", 2, "299", [] { EXPECT_EQ(door.baud_rate, 0); }},
    LineCase{"color_lower_case", 6, "color", [] { EXPECT_EQ(door.ansi, 0); }},
    LineCase{"mono", 6, "MONO", [] { EXPECT_EQ(door.ansi, 0); }},
    LineCase{"color_trailing_blank", 6, "COLOR ", [] { EXPECT_EQ(door.ansi, 0); }},
    LineCase{"normal_connection", 33, "Normal Connection", [] { EXPECT_EQ(door.error_correcting, 0); }},
    LineCase{"normal_connection_trailing_blank", 33, "Normal Connection ", [] { EXPECT_EQ(door.error_correcting, 0); }},
    LineCase{"mnp_trailing_blank", 33, "MNP/ARQ Connection ", [] { EXPECT_EQ(door.error_correcting, 0); }},
    LineCase{"mnp_other_case", 33, "MNP/ARQ CONNECTION", [] { EXPECT_EQ(door.error_correcting, 0); }},
    LineCase{"port_com1", 29, "COM1", [] { EXPECT_EQ(door.com_port, 1); }},
    LineCase{"port_com0", 29, "COM0", [] { EXPECT_EQ(door.com_port, 0); EXPECT_EQ(door.baud_rate, 9600); }},
    LineCase{"node_12", 35, "12", [] { EXPECT_EQ(door.node, 12); }},
    LineCase{"name_kept_whole_and_copied", 1, "  Wanda  ", [] {
        EXPECT_STREQ(door.user_name, "  Wanda  ");
        EXPECT_STREQ(door.alias, "  Wanda  ");
    }},
    // 300 characters read as two lines: the rest of the name becomes the
    // speed code, which reads 0, so 2400; the node comes from line 34.
    LineCase{"long_name_moves_every_line", 1, std::string(300, 'z'), [] {
        EXPECT_EQ(std::string(door.user_name), std::string(80, 'z'));
        EXPECT_EQ(door.baud_rate, 2400);
        EXPECT_STREQ(door.city, "3");
        EXPECT_EQ(door.node, 12);
    }}),
    case_name);

using SfdoorsLines = Lines<sf>;
TEST_P(SfdoorsLines, Rules) { read_changed(); }
INSTANTIATE_TEST_SUITE_P(Cases, SfdoorsLines, ::testing::Values(
    LineCase{"speed_0_is_local", 5, "0", [] { EXPECT_EQ(door.baud_rate, 0); EXPECT_EQ(door.com_port, 2); }},
    LineCase{"speed_38400", 5, "38400", [] { EXPECT_EQ(door.baud_rate, 38400); }},
    LineCase{"port_with_prefix_is_0", 6, "COM2", [] { EXPECT_EQ(door.com_port, 0); }},
    LineCase{"port_1", 6, "1", [] { EXPECT_EQ(door.com_port, 1); }},
    LineCase{"ansi_lower_case", 10, "true", [] { EXPECT_EQ(door.ansi, 0); }},
    LineCase{"ansi_false", 10, "FALSE", [] { EXPECT_EQ(door.ansi, 0); }},
    LineCase{"error_correcting_lower_case", 21, "true", [] { EXPECT_EQ(door.error_correcting, 0); }},
    LineCase{"error_correcting_false", 21, "FALSE", [] { EXPECT_EQ(door.error_correcting, 0); }},
    LineCase{"security_with_blanks", 11, "  200", [] { EXPECT_EQ(door.security_level, 200); }},
    LineCase{"node_7", 24, "7", [] { EXPECT_EQ(door.node, 7); }}),
    case_name);

using ChainLines = Lines<wwiv>;
TEST_P(ChainLines, Rules) { read_changed(); }
INSTANTIATE_TEST_SUITE_P(Cases, ChainLines, ::testing::Values(
    LineCase{"seconds_3600", 16, "3600", [] { EXPECT_EQ(door.minutes_allowed, 60); }},
    LineCase{"seconds_with_blanks_and_decimals", 16, "    3600.00", [] { EXPECT_EQ(door.minutes_allowed, 60); }},
    LineCase{"seconds_119", 16, "119", [] { EXPECT_EQ(door.minutes_allowed, 1); }},
    LineCase{"seconds_59", 16, "59", [] { EXPECT_EQ(door.minutes_allowed, 0); }},
    LineCase{"seconds_of_a_day", 16, "86400", [] { EXPECT_EQ(door.minutes_allowed, 1440); }},
    LineCase{"seconds_32768", 16, "32768.00", [] { EXPECT_EQ(door.minutes_allowed, 546); }},
    LineCase{"seconds_negative", 16, "-119", [] { EXPECT_EQ(door.minutes_allowed, -1); }},
    LineCase{"ansi_0", 14, "0", [] { EXPECT_EQ(door.ansi, 0); }},
    LineCase{"ansi_1_with_blank", 14, "1 ", [] { EXPECT_EQ(door.ansi, 0); }},
    LineCase{"local_kb", 20, "KB", [] { EXPECT_EQ(door.baud_rate, 0); EXPECT_EQ(door.com_port, 2); }},
    LineCase{"local_0", 20, "0", [] { EXPECT_EQ(door.baud_rate, 0); }},
    LineCase{"speed_115200", 20, "115200", [] { EXPECT_EQ(door.baud_rate, 115200); }},
    LineCase{"port_1", 21, "1", [] { EXPECT_EQ(door.com_port, 1); }},
    LineCase{"empty_alias_not_copied", 2, "", [] {
        // An empty alias line stays empty; unlike in CALLINFO.BBS, the name is not copied into it.
        EXPECT_STREQ(door.alias, "");
        EXPECT_STREQ(door.user_name, "Wanda Caller");
    }}),
    case_name);

using TribbsLines = Lines<tribbs>;
TEST_P(TribbsLines, Rules) { read_changed(); }
INSTANTIATE_TEST_SUITE_P(Cases, TribbsLines, ::testing::Values(
    LineCase{"ansi_lower_case", 6, "y", [] { EXPECT_EQ(door.ansi, 0); }},
    LineCase{"ansi_n", 6, "N", [] { EXPECT_EQ(door.ansi, 0); }},
    LineCase{"error_correcting_n", 16, "N", [] { EXPECT_EQ(door.error_correcting, 0); }},
    LineCase{"error_correcting_lower_case", 16, "y", [] { EXPECT_EQ(door.error_correcting, 0); }},
    LineCase{"local_0", 13, "0", [] { EXPECT_EQ(door.baud_rate, 0); EXPECT_EQ(door.com_port, 2); }},
    LineCase{"port_1", 12, "1", [] { EXPECT_EQ(door.com_port, 1); }},
    LineCase{"node_12", 11, "12", [] { EXPECT_EQ(door.node, 12); }},
    LineCase{"phone_kept_whole", 8, " (217) 555-0100 ", [] { EXPECT_STREQ(door.phone, " (217) 555-0100 "); }},
    LineCase{"empty_alias_not_copied", 19, "", [] { EXPECT_STREQ(door.alias, ""); }}),
    case_name);

// The line a remote caller is on, as the reader leaves it for start-up.
void expect_line(int16_t com_port, int32_t baud, int kind, int32_t handle)
{
    EXPECT_EQ(door.com_port, com_port);
    EXPECT_EQ(door.baud_rate, baud);
    int bound_kind;
    int32_t bound_handle;
    // Asks the simulated PC what is bound to COM1, the port a remote caller of DOOR32.SYS is put
    // on.
    sim_link_bound(1, &bound_kind, &bound_handle);
    EXPECT_EQ(bound_kind, kind);
    // Kind 0 means that nothing is bound, and then there is no handle to compare.
    if (kind) {
        EXPECT_EQ(bound_handle, handle);
    }
}

using Door32Lines = Lines<door32>;
TEST_P(Door32Lines, Rules) { read_changed(); }
INSTANTIATE_TEST_SUITE_P(Cases, Door32Lines, ::testing::Values(
    LineCase{"telnet_binds_the_socket", 1, "2", [] { expect_line(1, 9600, PORT_HANDLE_TELNET, 5); }},
    LineCase{"serial_binds_the_terminal", 1, "1", [] { expect_line(1, 9600, PORT_HANDLE_SERIAL, 5); }},
    LineCase{"local_binds_nothing", 1, "0", [] { expect_line(0, 0, 0, 0); }},
    LineCase{"unknown_comm_type_is_local", 1, "3", [] { expect_line(0, 0, 0, 0); }},
    LineCase{"comm_type_with_text_after_it", 1, "2 (telnet)", [] { expect_line(1, 9600, PORT_HANDLE_TELNET, 5); }},
    LineCase{"handle_as_written_minus_one", 2, "-1", [] { expect_line(1, 9600, PORT_HANDLE_TELNET, -1); }},
    LineCase{"handle_0", 2, "0", [] { expect_line(1, 9600, PORT_HANDLE_TELNET, 0); }},
    LineCase{"handle_large", 2, "2147483647", [] { expect_line(1, 9600, PORT_HANDLE_TELNET, 2147483647); }},
    LineCase{"speed_0_of_a_remote_caller_is_38400", 3, "0", [] { expect_line(1, 38400, PORT_HANDLE_TELNET, 5); }},
    LineCase{"speed_115200", 3, "115200", [] { EXPECT_EQ(door.baud_rate, 115200); }},
    LineCase{"emulation_ascii", 10, "0", [] { EXPECT_EQ(door.ansi, 0); }},
    LineCase{"emulation_avatar", 10, "2", [] { EXPECT_EQ(door.ansi, 1); }},
    LineCase{"emulation_rip", 10, "3", [] { EXPECT_EQ(door.ansi, 1); }},
    LineCase{"emulation_all", 10, "4", [] { EXPECT_EQ(door.ansi, 1); }},
    LineCase{"emulation_negative", 10, "-1", [] { EXPECT_EQ(door.ansi, 0); }},
    LineCase{"emulation_missing", 10, "", [] { EXPECT_EQ(door.ansi, 0); }},
    // Seconds where minutes belong are not guessed at: they read as minutes.
    LineCase{"seconds_read_as_minutes", 9, "3600", [] { EXPECT_EQ(door.minutes_allowed, 3600); }},
    LineCase{"minutes_16_bits", 9, "86400", [] { EXPECT_EQ(door.minutes_allowed, 20864); }},
    LineCase{"node_12", 11, "12", [] { EXPECT_EQ(door.node, 12); }},
    LineCase{"empty_alias_not_copied", 7, "", [] { EXPECT_STREQ(door.alias, ""); }},
    LineCase{"name_kept_whole", 6, " Wanda  Caller ", [] { EXPECT_STREQ(door.user_name, " Wanda  Caller "); }}),
    case_name);

// The line the sysop named for the drop file's port (COM1 when it gives
// none) is a remote caller's, whatever speed the file gives; the file's
// word stands when another line is named, or none.
struct NamedCase {
    const char* name;
    const Family* family;
    std::vector<std::pair<size_t, std::string>> lines;  // line number (from 1), content
    int named;                                          // the COM port named, 0 for none
    int16_t com_port;
    int32_t baud;
};

class NamedLine : public Drop, public ::testing::WithParamInterface<NamedCase> {};

TEST_P(NamedLine, RemoteOnTheNamedLine)
{
    const NamedCase& c = GetParam();
    auto l = c.family->lines();
    for (const auto& [number, content] : c.lines)
        l[number - 1] = content;
    dir.write(c.family->file, join_lines(l, "\r\n"));
    if (c.named)
        sim_link_named(c.named, true);
    c.family->reader();
    // Works on the port and speed the reader left, so it must come after it. Comm type 0 in
    // DOOR32.SYS leaves port 0, which counts as COM1; with COM1 named, the caller ends on port 1.
    drop_named_line();
    EXPECT_EQ(door.com_port, c.com_port);
    EXPECT_EQ(door.baud_rate, c.baud);
    // The flag goes with DROP_SPEED_UNSAID as the expected speed; a case that keeps 19200 or 9600,
    // or stays local with 0, expects it to be 0.
    EXPECT_EQ(door_speed_unsaid, c.baud == DROP_SPEED_UNSAID ? 1 : 0) << "the line is left as found only when no speed is given";
}

// A DOOR32.SYS caller marked local keeps a given 19200 once COM1 is named. In CALLINFO.BBS 57600
// is no code, so the speed counts as not given and 38400 is used. Naming COM1 changes nothing for
// a file that says COM2, but does for one that says COM0.
INSTANTIATE_TEST_SUITE_P(Cases, NamedLine, ::testing::Values(
    // comm type 0 for a caller the BBS put on the door's stdio or terminal
    NamedCase{"door32_local_com1_named", &door32, {{1, "0"}, {2, "0"}, {3, "0"}}, 1, 1, 38400},
    NamedCase{"door32_local_com1_named_keeps_its_speed", &door32, {{1, "0"}, {3, "19200"}}, 1, 1, 19200},
    NamedCase{"door32_local_none_named", &door32, {{1, "0"}, {2, "0"}, {3, "0"}}, 0, 0, 0},
    NamedCase{"door32_local_with_a_speed_none_named", &door32, {{1, "0"}, {3, "19200"}}, 0, 0, 0},
    NamedCase{"door32_local_com2_named", &door32, {{1, "0"}, {3, "0"}}, 2, 0, 0},
    NamedCase{"door32_local_with_a_speed_com2_named", &door32, {{1, "0"}, {3, "19200"}}, 2, 0, 0},
    NamedCase{"door32_telnet_speed_kept", &door32, {{1, "2"}}, 1, 1, 9600},
    // CALLINFO.BBS's local code, and a code outside the table
    NamedCase{"callinfo_local_code_com2_named", &wc, {{2, "5"}}, 2, 2, 38400},
    NamedCase{"callinfo_unknown_code_com2_named", &wc, {{2, "9"}}, 2, 2, 38400},
    NamedCase{"callinfo_local_code_com1_named_is_not_its_port", &wc, {{2, "5"}}, 1, 2, 0},
    NamedCase{"callinfo_local_code_none_named", &wc, {{2, "5"}}, 0, 2, 0},
    NamedCase{"callinfo_no_port_com1_named", &wc, {{2, "5"}, {29, "COM0"}}, 1, 1, 38400},
    NamedCase{"callinfo_bit_rate_com2_named", &wc, {{2, "57600"}}, 2, 2, 38400},
    NamedCase{"callinfo_speed_kept", &wc, {{2, "3"}}, 2, 2, 9600},
    NamedCase{"sfdoors_local_no_port_com1_named", &sf, {{5, "0"}, {6, "0"}}, 1, 1, 38400},
    NamedCase{"tribbs_named_speed_kept", &tribbs, {}, 2, 2, 9600}),
    case_name);

TEST_F(Drop, CallinfoOf31LinesEndsWithTheReadingMessage)
{
    auto l = callinfo_bbs_lines();
    // 31 lines are four short of the 35 read. The file is written under a lower-case name, yet the
    // message uses the reader's own spelling.
    l.resize(31);
    dir.write("callinfo.bbs", join_lines(l, "\r\n"));
    const ChildResult r = fails(read_callinfo_bbs);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.console, "\xfe Error reading file: " + path_of("CALLINFO.BBS") + "!\n\a\a");
}

TEST_F(Drop, ErrorCorrectingIsOnlyEverRaised)
{
    for (const Family* f : families) {
        // Set again for each family, since door carries over from one reader to the next. The 1
        // stands for a value known before the file is read, which no reader may lower.
        door.error_correcting = 1;
        auto l = f->lines();
        // Takes away the words that would raise the flag, so a 1 afterwards can only be the one
        // set above. Graphics lines with TRUE or Y change too, but only this flag is checked.
        for (std::string& line : l)
            if (line == "MNP/ARQ Connection" || line == "TRUE" || line == "Y")
                line = "nope";
        dir.write(f->file, join_lines(l));
        f->reader();
        EXPECT_EQ(door.error_correcting, 1) << f->file;
    }
}

}  // namespace
