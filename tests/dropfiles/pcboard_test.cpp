// PCBOARD.SYS and USERS: two fixed binary records, fields at their offsets.
#include <cstring>
#include <functional>
#include <string>

#include "door/reading.h"
#include "door/text.h"
#include "dropfiles/dropfiles.h"
#include "tests/dropfiles/drop_fixture.h"

namespace {

// Writes PCBOARD.SYS and USERS as byte strings, runs read_pcboard_sys and compares the global door
// fields. One call reads both files: 128 bytes of PCBOARD.SYS for name, speed, port, minutes, node
// and graphics, then the first 400-byte record of USERS for city, phone and security level.
// Records that must be accepted are read in the test process, while files that must stop the
// reader go through a child and are judged by exit code and message. strip_spaces is tested on its
// own at the end.
struct PcbCase {
    const char* name;
    std::function<std::string()> sys;    // PCBOARD.SYS
    std::function<std::string()> users;  // USERS
    std::function<void()> check;
};

class Pcboard : public Drop, public ::testing::WithParamInterface<PcbCase> {};

// The checks placed here hold for every case: these files give no separate alias, so it must equal
// the name even when that is empty.
TEST_P(Pcboard, Fields)
{
    dir.write("PCBOARD.SYS", GetParam().sys());
    dir.write("USERS", GetParam().users());
    read_pcboard_sys();
    EXPECT_EQ(cur_file, nullptr) << "closed";
    EXPECT_EQ(door.error_correcting, 0);
    EXPECT_STREQ(door.alias, door.user_name);
    GetParam().check();
}

// The sample with one change to PCBOARD.SYS.
std::function<std::string()> sys_with(std::function<void(PcbSys&)> change)
{
    // Captured by value, because the parameter is gone once sys_with returns. Each call starts
    // from a new PcbSys, so one case's change cannot reach another.
    return [change] {
        PcbSys p;
        change(p);
        return p.bytes();
    };
}
std::function<std::string()> users_with(std::function<void(PcbUsers&)> change)
{
    return [change] {
        PcbUsers u;
        change(u);
        return u.bytes();
    };
}
const auto sample_sys = sys_with([](PcbSys&) {});
const auto sample_users = users_with([](PcbUsers&) {});

void expect_sample()
{
    expect_caller({"WANDA CALLER", "WANDA CALLER", "SPRINGFIELD, IL", "217-555-0100", 1, 77, 33, 3, 0, 9600, 2});
}

// Only the pointer is captured, so want must outlive the test, as a string literal does.
std::function<void()> name_is(const char* want)
{
    return [want] { EXPECT_STREQ(door.user_name, want); };
}
std::function<void()> speed_is(int32_t want)
{
    return [want] { EXPECT_EQ(door.baud_rate, want); };
}

// NULs are dropped wherever they stand and blanks are stripped at both ends, while tabs stay. A
// speed with no leading number reads as 0. The port is its character less '0', so a binary 1 gives
// 1 - 48 = -47. The node is a signed byte, 200 giving 200 - 256 = -56, but the security level is
// an unsigned one and stays 200. Minutes are a signed 16-bit number, so 0xFFFE is -2. A name of 26
// letters loses the last, since the field is 25 wide.
INSTANTIATE_TEST_SUITE_P(Cases, Pcboard, ::testing::Values(
    PcbCase{"sample_of_128", sample_sys, sample_users, expect_sample},
    PcbCase{"pcboard_sys_of_144", sys_with([](PcbSys& p) { p.size = 144; }), sample_users, expect_sample},
    PcbCase{"pcboard_sys_of_200", sys_with([](PcbSys& p) { p.size = 200; }), sample_users, expect_sample},
    PcbCase{"pcboard_sys_of_a_megabyte", sys_with([](PcbSys& p) { p.size = 1 << 20; }), sample_users, expect_sample},
    PcbCase{"users_of_4000_first_record_only", sample_sys,
            [] {
                PcbUsers second;
                second.city = "ELSEWHERE";
                second.security = 5;
                std::string s = PcbUsers{}.bytes();
                // One sample record and nine that differ make 10 * 400 bytes; a reader that went
                // past the first would give ELSEWHERE and 5.
                for (int i = 0; i < 9; i++)
                    s += second.bytes();
                return s;  // 4000 bytes
            },
            expect_sample},
    PcbCase{"speed_2400_blank", sys_with([](PcbSys& p) { p.speed = "2400 "; }), sample_users, speed_is(2400)},
    PcbCase{"speed_19200", sys_with([](PcbSys& p) { p.speed = "19200"; }), sample_users, speed_is(19200)},
    PcbCase{"speed_blank_first", sys_with([](PcbSys& p) { p.speed = " 2400"; }), sample_users, speed_is(2400)},
    PcbCase{"speed_blanks", sys_with([](PcbSys& p) { p.speed = ""; }), sample_users, speed_is(0)},
    PcbCase{"speed_local", sys_with([](PcbSys& p) { p.speed = "Local"; }), sample_users, speed_is(0)},
    PcbCase{"speed_telnet", sys_with([](PcbSys& p) { p.speed = "Telne"; }), sample_users, speed_is(0)},
    PcbCase{"speed_3840_nul", sys_with([](PcbSys& p) { p.speed = std::string("3840\0", 5); }), sample_users,
            speed_is(3840)},
    PcbCase{"speed_nul_inside", sys_with([](PcbSys& p) { p.speed = std::string("96\0" "00", 5); }), sample_users,
            speed_is(9600)},
    PcbCase{"name_blank_padded", sys_with([](PcbSys& p) { p.name = "JOHN SMITH"; }), sample_users,
            name_is("JOHN SMITH")},
    PcbCase{"name_leading_blanks", sys_with([](PcbSys& p) { p.name = "   JOHN SMITH"; }), sample_users,
            name_is("JOHN SMITH")},
    PcbCase{"name_nul_inside", sys_with([](PcbSys& p) { p.name = std::string("JOHN\0SMITH", 10); }), sample_users,
            name_is("JOHNSMITH")},
    PcbCase{"name_nul_padded", sys_with([](PcbSys& p) { p.name = "JOHN SMITH" + std::string(15, '\0'); }),
            sample_users, name_is("JOHN SMITH")},
    PcbCase{"name_fills_the_field", sys_with([](PcbSys& p) { p.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"; }), sample_users,
            name_is("ABCDEFGHIJKLMNOPQRSTUVWXY")},
    PcbCase{"name_tab_kept", sys_with([](PcbSys& p) { p.name = "\tJOHN\t"; }), sample_users, name_is("\tJOHN\t")},
    PcbCase{"name_blanks_only", sys_with([](PcbSys& p) { p.name = ""; }), sample_users, name_is("")},
    PcbCase{"graphics_n", sys_with([](PcbSys& p) { p.graphics = 'N'; }), sample_users, [] { EXPECT_EQ(door.ansi, 0); }},
    PcbCase{"graphics_lower_y", sys_with([](PcbSys& p) { p.graphics = 'y'; }), sample_users,
            [] { EXPECT_EQ(door.ansi, 0); }},
    PcbCase{"port_digit_0", sys_with([](PcbSys& p) { p.port = '0'; }), sample_users, [] { EXPECT_EQ(door.com_port, 0); }},
    PcbCase{"port_digit_1", sys_with([](PcbSys& p) { p.port = '1'; }), sample_users, [] { EXPECT_EQ(door.com_port, 1); }},
    PcbCase{"port_binary_1", sys_with([](PcbSys& p) { p.port = 1; }), sample_users, [] { EXPECT_EQ(door.com_port, -47); }},
    PcbCase{"minutes_300", sys_with([](PcbSys& p) { p.minutes = 0x012C; }), sample_users,
            [] { EXPECT_EQ(door.minutes_allowed, 300); }},
    PcbCase{"minutes_negative", sys_with([](PcbSys& p) { p.minutes = 0xFFFE; }), sample_users,
            [] { EXPECT_EQ(door.minutes_allowed, -2); }},
    PcbCase{"node_200_is_signed", sys_with([](PcbSys& p) { p.node = 200; }), sample_users,
            [] { EXPECT_EQ(door.node, -56); }},
    PcbCase{"security_200_is_unsigned", sample_sys, users_with([](PcbUsers& u) { u.security = 200; }),
            [] { EXPECT_EQ(door.security_level, 200); }},
    PcbCase{"city_and_phone_nul_padded", sample_sys,
            users_with([](PcbUsers& u) {
                // Four letters and 20 NULs fill the 24 bytes of the field exactly, leaving no
                // blank padding.
                u.city = "TOWN" + std::string(20, '\0');
                // The literal is split because an octal escape takes up to three digits: \0
                // followed directly by 0100 would become byte 1 and then 00. The length 8 keeps
                // the NUL inside the string.
                u.phone = std::string("555\0" "0100", 8) + std::string(5, '\0');
            }),
            [] {
                EXPECT_STREQ(door.city, "TOWN");
                EXPECT_STREQ(door.phone, "5550100");
            }},
    PcbCase{"bytes_9_to_127_blank",
            [] {
                std::string s = PcbSys{}.bytes();
                // 9 + 119 = 128, so everything from offset 9 to the end of the record is blank.
                s.replace(9, 119, std::string(119, ' '));
                return s;
            },
            sample_users,
            [] {
                EXPECT_EQ(door.ansi, 0);
                EXPECT_EQ(door.baud_rate, 0) << "a local caller";
                EXPECT_STREQ(door.user_name, "");
                // Two blanks, each 0x20, read as one 16-bit number.
                EXPECT_EQ(door.minutes_allowed, 0x2020);
                EXPECT_EQ(door.node, 32);
                EXPECT_EQ(door.com_port, ' ' - '0');
            }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Drop, PcboardLowerCaseNames)
{
    dir.write("pcboard.sys", PcbSys{}.bytes());
    dir.write("users", PcbUsers{}.bytes());
    read_pcboard_sys();
    expect_sample();
}

// Records that come in small reads are read whole.
TEST_F(Drop, PcboardInShortReads)
{
    dir.write("PCBOARD.SYS", PcbSys{}.bytes());
    dir.write("USERS", PcbUsers{}.bytes());
    // 128 is not a multiple of 3, so the record cannot be made up of full reads only.
    sim_file_fault("PCBOARD.SYS", SimFileFault::SHORT_READS, 3);
    sim_file_fault("USERS", SimFileFault::SHORT_READS, 1);
    read_pcboard_sys();
    expect_sample();
}

// Whatever the bytes, the texts stay within their fields, terminated.
TEST_F(Drop, PcboardAnyBytes)
{
    std::string sys(128, 0), users(400, 0);
    // 37 is odd, so any 256 neighbouring bytes take every value once, and the 400 bytes of USERS
    // hold all of them.
    for (size_t i = 0; i < users.size(); i++)
        users[i] = char(255 - i * 37 % 256);
    // The round number shifts the whole pattern, so over 256 rounds each byte of PCBOARD.SYS takes
    // every value, NUL included.
    for (int round = 0; round < 256; round++) {
        for (size_t i = 0; i < sys.size(); i++)
            sys[i] = char((round + i * 13) % 256);
        dir.write("PCBOARD.SYS", sys);
        dir.write("USERS", users);
        // With no NUL left in the fields beforehand, a text the reader fails to terminate shows up
        // as longer than its limit.
        for (char* field : {door.user_name, door.alias, door.city, door.phone})
            memset(field, 'q', DOOR_TEXT);
        read_pcboard_sys();
        // The limits are the widths of the fields in the records. ASSERT stops at the first bad
        // round, whose number is printed.
        ASSERT_LE(strnlen(door.user_name, DOOR_TEXT), 25u) << round;
        ASSERT_LE(strnlen(door.alias, DOOR_TEXT), 25u) << round;
        ASSERT_LE(strnlen(door.city, DOOR_TEXT), 24u) << round;
        ASSERT_LE(strnlen(door.phone, DOOR_TEXT), 13u) << round;
    }
}

struct PcbFail {
    const char* name;
    std::function<void(const TempDir&)> make;
    const char* message;  // %s: the full path
    // Needed because one call reads two files and either can be the one refused.
    const char* file;     // the file it names
};

class PcboardFails : public Drop, public ::testing::WithParamInterface<PcbFail> {};

TEST_P(PcboardFails, WithItsMessage)
{
    // Files and read faults must be in place before the child starts.
    GetParam().make(dir);
    const ChildResult r = fails(read_pcboard_sys);
    EXPECT_EQ(r.exit_code, 1);
    char want[512];
    snprintf(want, sizeof want, GetParam().message, path_of(GetParam().file).c_str());
    EXPECT_EQ(r.console, want);
}

const char* const not_found = "\xfe ERROR: %s not found!\a\a\n";
const char* const not_opened = "\xfe ERROR opening file: %s!\a\a\n";
const char* const not_read = "\xfe Error reading file: %s!\n\a\a";

// PCBOARD.SYS is dealt with first: when it is empty and USERS is absent, the message is still the
// reading one for PCBOARD.SYS.
INSTANTIATE_TEST_SUITE_P(Cases, PcboardFails, ::testing::Values(
    PcbFail{"pcboard_sys_missing", [](const TempDir& d) { d.write("USERS", PcbUsers{}.bytes()); }, not_found,
            "PCBOARD.SYS"},
    PcbFail{"pcboard_sys_a_directory", [](const TempDir& d) { d.mkdir("PCBOARD.SYS"); }, not_opened, "PCBOARD.SYS"},
    PcbFail{"pcboard_sys_empty", [](const TempDir& d) { d.write("PCBOARD.SYS", ""); }, not_read, "PCBOARD.SYS"},
    PcbFail{"pcboard_sys_of_127", [](const TempDir& d) {
                PcbSys p;
                p.size = 127;
                d.write("PCBOARD.SYS", p.bytes());
                d.write("USERS", PcbUsers{}.bytes());
            }, not_read, "PCBOARD.SYS"},
    PcbFail{"users_missing", [](const TempDir& d) { d.write("pcboard.sys", PcbSys{}.bytes()); }, not_found, "USERS"},
    PcbFail{"users_a_directory", [](const TempDir& d) {
                d.write("PCBOARD.SYS", PcbSys{}.bytes());
                // The directory is lower case, yet the message must name USERS, the spelling the
                // reader asks for.
                d.mkdir("users");
            }, not_opened, "USERS"},
    PcbFail{"users_of_399", [](const TempDir& d) {
                d.write("PCBOARD.SYS", PcbSys{}.bytes());
                PcbUsers u;
                u.size = 399;
                d.write("USERS", u.bytes());
            }, not_read, "USERS"},
    PcbFail{"users_empty", [](const TempDir& d) {
                d.write("PCBOARD.SYS", PcbSys{}.bytes());
                d.write("USERS", "");
            }, not_read, "USERS"},
    PcbFail{"pcboard_sys_read_error", [](const TempDir& d) {
                d.write("PCBOARD.SYS", PcbSys{}.bytes());
                d.write("USERS", PcbUsers{}.bytes());
                // The file on disk is complete; the error comes after 64 of the 128 bytes.
                sim_file_fault("PCBOARD.SYS", SimFileFault::READ_ERROR, 64);
            }, not_read, "PCBOARD.SYS"},
    PcbFail{"users_there_but_does_not_open", [](const TempDir& d) {
                d.write("PCBOARD.SYS", PcbSys{}.bytes());
                d.write("USERS", PcbUsers{}.bytes());
                sim_file_fault("USERS", SimFileFault::UNOPENABLE);
            }, not_opened, "USERS"},
    PcbFail{"users_cut_short", [](const TempDir& d) {
                d.write("PCBOARD.SYS", PcbSys{}.bytes());
                d.write("USERS", PcbUsers{}.bytes());
                // All 400 bytes are on disk but reading ends at 399, so the bytes received must
                // decide and not the size of the file.
                sim_file_fault("USERS", SimFileFault::CUT_SHORT, 399);
            }, not_read, "USERS"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StripCase {
    const char* name;
    const char* in;
    const char* out;
};
class StripSpaces : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripSpaces, BlanksAtBothEnds)
{
    // strip_spaces changes the text in place, so it needs a writable copy of the literal.
    char s[32];
    copy_text(s, GetParam().in, sizeof s);
    strip_spaces(s);
    EXPECT_STREQ(s, GetParam().out);
}

// Only the blank character is stripped. A tab stops the stripping, so blank, tab, blank leaves the
// tab.
INSTANTIATE_TEST_SUITE_P(Cases, StripSpaces, ::testing::Values(
    StripCase{"empty", "", ""}, StripCase{"blanks_only", "   ", ""}, StripCase{"nothing_to_strip", "a", "a"},
    StripCase{"inner_blank_kept", "  a b  ", "a b"}, StripCase{"leading", " a", "a"}, StripCase{"trailing", "a ", "a"},
    StripCase{"tabs_kept", "\ta\t", "\ta\t"}, StripCase{"tab_between_blanks", " \t ", "\t"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
