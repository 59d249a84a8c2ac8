// The host's DOS paths on a POSIX file system: each name found exactly
// first, then without regard to letter case.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/dos_path.h"
#include "tests/support/files.h"

namespace {

struct PathCase {
    const char* name;
    const char* dos;   // relative to the fixture directory, with {} for it
    const char* want;  // the same
};
class DosPath : public ::testing::TestWithParam<PathCase> {};

// Only the first {} is replaced; a pattern without one, such as the empty path, comes back
// unchanged.
std::string fill(const std::string& pattern, const std::string& dir)
{
    std::string s = pattern;
    const size_t at = s.find("{}");
    if (at != std::string::npos)
        s.replace(at, 2, dir);
    return s;
}

TEST_P(DosPath, ExactFirstThenWithoutCase)
{
    TempDir dir;
    dir.mkdir("Node1");
    dir.write("Node1/door.sys", "x");
    dir.write("Node1/DORINFO1.DEF", "x");
    // Both and BOTH differ only in case, so the fixture needs a file system that tells them apart;
    // elsewhere the second write would land in the first file.
    dir.write("Node1/Both", "x");
    dir.write("Node1/BOTH", "x");
    const PathCase& c = GetParam();
    EXPECT_EQ(dos_path_resolve(fill(c.dos, dir.path()).c_str()), fill(c.want, dir.path()));
}

// In missing_name_kept, NODE1 still becomes Node1, while CHAIN.TXT matches nothing and stays as
// asked. The dot components are kept in the result, not folded away. Each row's name becomes part
// of a test name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DosPath, ::testing::Values(
    PathCase{"exact", "{}/Node1/door.sys", "{}/Node1/door.sys"},
    PathCase{"upper_case_finds_lower", "{}/NODE1/DOOR.SYS", "{}/Node1/door.sys"},
    PathCase{"lower_finds_upper", "{}/node1/dorinfo1.def", "{}/Node1/DORINFO1.DEF"},
    PathCase{"backslashes", "{}\\NODE1\\DOOR.SYS", "{}/Node1/door.sys"},
    PathCase{"exact_wins_over_other_case", "{}/Node1/BOTH", "{}/Node1/BOTH"},
    PathCase{"missing_name_kept", "{}/NODE1/CHAIN.TXT", "{}/Node1/CHAIN.TXT"},
    PathCase{"doubled_separators", "{}//NODE1//DOOR.SYS", "{}/Node1/door.sys"},
    PathCase{"dot_and_dotdot", "{}/NODE1/./../NODE1/DOOR.SYS", "{}/Node1/./../Node1/door.sys"},
    PathCase{"drive_letter_dropped", "C:{}/NODE1/DOOR.SYS", "{}/Node1/door.sys"},
    PathCase{"empty_is_here", "", "."}),
    [](const auto& info) { return std::string(info.param.name); });


// Where the look-up stopped, for the sysop: the first name found neither
// way and the directory it was looked for in.
struct WhyCase {
    const char* name;
    const char* dos;   // with {} for the fixture directory
    const char* host;  // the same
    const char* why;   // the same; empty: every name was found
};
class DosPathWhy : public ::testing::TestWithParam<WhyCase> {};

TEST_P(DosPathWhy, SaysWhereItStopped)
{
    TempDir dir;
    dir.mkdir("Node1");
    dir.write("Node1/door.sys", "x");
    const WhyCase& c = GetParam();
    const DosLookup found = dos_path_lookup(fill(c.dos, dir.path()).c_str());
    EXPECT_EQ(found.host, fill(c.host, dir.path()));
    EXPECT_EQ(found.why, fill(c.why, dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Cases, DosPathWhy, ::testing::Values(
    WhyCase{"found_in_other_case", "{}\\NODE1\\DOOR.SYS", "{}/Node1/door.sys", ""},
    WhyCase{"file_missing", "{}/NODE1/CHAIN.TXT", "{}/Node1/CHAIN.TXT",
            "no CHAIN.TXT in {}/Node1, exactly or in any letter case"},
    WhyCase{"directory_missing_first_name_told", "{}/NODE2/X/DOOR.SYS", "{}/NODE2/X/DOOR.SYS",
            "no NODE2 in {}, exactly or in any letter case"},
    WhyCase{"a_file_on_the_way", "{}/NODE1/DOOR.SYS/X", "{}/Node1/door.sys/X", "{}/Node1/door.sys is not a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// A directory that can be searched but not read finds exact names only,
// and says so for a name in another case.
TEST(DosPathWhyUnreadable, SaysTheOtherCaseCouldNotBeLookedFor)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every directory";
    TempDir dir;
    dir.mkdir("Node1");
    dir.write("Node1/door.sys", "x");
    ASSERT_EQ(chmod((dir.path() + "/Node1").c_str(), 0311), 0);
    const DosLookup found = dos_path_lookup((dir.path() + "/Node1/DOOR.SYS").c_str());
    chmod((dir.path() + "/Node1").c_str(), 0755);
    EXPECT_EQ(found.why, "no DOOR.SYS in " + dir.path() + "/Node1, and " + dir.path() +
                             "/Node1 cannot be read to find it in another letter case: Permission denied");
}

}  // namespace
