// The line reader that the configuration file and every text drop file use:
// a line holds 255 characters, a longer one goes on as a further line.
#include <cstring>
#include <string>
#include <vector>

#include "door/reading.h"
#include "tests/support/files.h"
#include "tests/support/sim_fixture.h"

namespace {

// Writes a file from a case's bytes, reads it back through read_line until null, and compares the
// pieces with the expected list. The cases sit around the 255-character limit and vary what
// follows a full line: a newline, a carriage return, a Ctrl-Z, a NUL or the end of the file.
struct LineCase {
    const char* name;
    std::string file;
    std::vector<std::string> lines;  // as read_line gives them, until it gives null
};

class ReadLine : public SimTest, public ::testing::WithParamInterface<LineCase> {
protected:
    TempDir dir;
};

TEST_P(ReadLine, GivesTheLinesOfTheFile)
{
    DosFile* f = dos_fopen(dir.write("lines.txt", GetParam().file).c_str(), "rt");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> got;
    char buf[DOOR_LINE];
    // No case expects more than four lines, so the bound of ten stops a reader that never gives
    // null.
    while (got.size() < 10 && read_line(f, buf, DOOR_LINE))
        got.push_back(std::string(buf, strnlen(buf, DOOR_LINE)));
    dos_fclose(f);
    EXPECT_EQ(got, GetParam().lines);
}

const std::string a254(254, 'a'), a255(255, 'a'), a256(256, 'a'), b255(255, 'b');

// A newline straight after 255 characters belongs to that line and adds no empty one; 256
// characters give pieces of 255 and 1.
INSTANTIATE_TEST_SUITE_P(Cases, ReadLine, ::testing::Values(
    LineCase{"short", "one\ntwo\n", {"one", "two"}},
    LineCase{"last_without_newline", "one\ntwo", {"one", "two"}},
    LineCase{"empty_line_kept", "one\n\ntwo\n", {"one", "", "two"}},
    LineCase{"254", a254 + "\nnext\n", {a254, "next"}},
    LineCase{"255", a255 + "\nnext\n", {a255, "next"}},
    LineCase{"255_crlf", a255 + "\r\nnext\r\n", {a255, "next"}},
    LineCase{"255_then_empty_line", a255 + "\n\nnext\n", {a255, "", "next"}},
    LineCase{"255_at_the_end", a255, {a255}},
    LineCase{"255_then_ctrl_z", a255 + "\x1a" + "after\n", {a255}},
    LineCase{"255_with_a_nul", std::string(100, 'a') + '\0' + std::string(154, 'a') + "\nnext\n",
             {std::string(100, 'a'), "next"}},
    LineCase{"nul_in_a_short_line_after_a_full_one", a255 + "\n" + std::string("ab\0cd\n", 6) + "\nnext\n",
             {a255, "ab", "", "next"}},
    LineCase{"256", a256 + "\nnext\n", {a255, "a", "next"}},
    LineCase{"510", a255 + b255 + "\nnext\n", {a255, b255, "next"}},
    LineCase{"511", a255 + b255 + "c\nnext\n", {a255, b255, "c", "next"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
