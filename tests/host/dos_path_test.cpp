// The host's DOS paths on a POSIX file system: each name found exactly
// first, then without regard to letter case.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
