// Start-up failures as a sysop meets them: the door's message as it always
// was, then a line that names the file as this machine does and says what
// it lacks.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/door_process.h"
#include "tests/support/files.h"

namespace {

const std::string bin = KELVANE_BIN;

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

class StartUpNotes : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override
    {
        dir.mkdir("node1");
        dir.mkdir("etc");
        dir.write("etc/door.cfg", "GAP\n" + dir.path() + "/node1\nSysop Sam\nThe Board\n0\n");
    }
    int run(const std::vector<std::string>& args, std::string* console)
    {
        DoorProcess door(args, dir.path(), {}, {});
        const int code = door.wait();
        *console = door.console();
        return code;
    }
};

// The configuration line upper-cased, as the door always names it; the
// directory it was found in, in its own letters.
TEST_F(StartUpNotes, DropFileNotFound)
{
    std::string console;
    EXPECT_EQ(run({bin, "etc/door.cfg"}, &console), 1);
    const std::string dos = upper(dir.path()) + "/NODE1\\DOOR.SYS";
    EXPECT_EQ(console, "\u25a0 ERROR: " + dos + " not found!\a\a\nlooked up as " + dir.path() +
                           "/node1/DOOR.SYS: no DOOR.SYS in " + dir.path() + "/node1, exactly or in any letter case\n");
}

TEST_F(StartUpNotes, DropFileOfTwentyLines)
{
    std::string lines;
    for (int i = 1; i <= 20; i++)
        lines += i == 1 ? "COM1:\r\n" : "x\r\n";
    dir.write("node1/door.sys", lines);
    std::string console;
    EXPECT_EQ(run({bin, "etc/door.cfg"}, &console), 1);
    EXPECT_EQ(console, "\u25a0 Error reading file: " + upper(dir.path()) + "/NODE1\\DOOR.SYS!\n\a\a" + dir.path() +
                           "/node1/door.sys has 20 lines of the 36 needed\n");
}

TEST_F(StartUpNotes, TypeWithATrailingBlank)
{
    dir.write("etc/door.cfg", "GAP \n.\nSysop Sam\nThe Board\n0\n");
    std::string console;
    EXPECT_EQ(run({bin, "etc/door.cfg"}, &console), 1);
    EXPECT_EQ(console, "\u25a0 Invalid BBS type GAP !\a\a\nline 1 of etc/door.cfg is \"GAP \" (a blank at its end); "
                       "the types are GAP, PCB, SF, RBBS, WC, TRIBBS, WWIV and DOOR32\n");
}

}  // namespace
