// Windows's DOS file services: its paths are DOS paths already, and what a
// name may be besides a file (a device, a pipe, a directory) is never read.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"
#include "tests/support/files.h"

namespace {

std::string read_all(DosFile* f)
{
    std::string s;
    int c;
    while ((c = dos_fgetc(f)) >= 0)
        s += char(c);
    return s;
}

TEST(WindowsFiles, EitherSeparatorAndAnyLetterCase)
{
    TempDir dir;
    dir.mkdir("Node1");
    dir.write("Node1/door.sys", "COM1:\r\n");
    for (const char* name : {"\\NODE1\\DOOR.SYS", "/node1/Door.Sys", "\\Node1/door.sys"}) {
        const std::string path = dir.path() + name;
        DosFile* f = dos_fopen(path.c_str(), "rt");
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(read_all(f), "COM1:\n") << name;
        dos_fclose(f);
        EXPECT_EQ(dos_file_exists(path.c_str()), 1) << name;
    }
    EXPECT_EQ(dos_file_exists((dir.path() + "\\NODE1\\CHAIN.TXT").c_str()), 0);
}

// For the sysop's notes: the full name, and the first name on the way
// that is not there.
TEST(WindowsFiles, ExplainsWhatIsMissing)
{
    TempDir dir;
    dir.mkdir("Node1");
    dir.write("Node1/door.sys", "COM1:\r\n");
    char host[512], why[512];
    dos_path_explain((dir.path() + "\\NODE1\\DOOR.SYS").c_str(), host, sizeof host, why, sizeof why);
    EXPECT_STREQ(why, "") << host;
    dos_path_explain((dir.path() + "\\NODE1\\CHAIN.TXT").c_str(), host, sizeof host, why, sizeof why);
    const std::string missing = why;
    EXPECT_EQ(missing.rfind("no CHAIN.TXT in ", 0), 0u) << missing;
    EXPECT_EQ(missing.substr(missing.size() - 6), "\\NODE1") << missing;
    dos_path_explain((dir.path() + "\\NODE9\\CHAIN.TXT").c_str(), host, sizeof host, why, sizeof why);
    EXPECT_EQ(std::string(why).rfind("no NODE9 in ", 0), 0u) << why;
    dos_path_explain((dir.path() + "\\Node1").c_str(), host, sizeof host, why, sizeof why);
    EXPECT_STREQ(why, "a directory, not a file");
}

// Opening a device has effects of its own (a port's lines, the console's
// input), wherever its name stands.
TEST(WindowsFiles, DevicesPipesAndDirectoriesAreNotRead)
{
    TempDir dir;
    dir.mkdir("adir");
    const std::string pipe = "\\\\.\\pipe\\kelvane-test-" + std::to_string(GetCurrentProcessId());
    const HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    for (const std::string& name : {std::string("NUL"), std::string("CON"), std::string("COM1"), dir.path() + "\\nul",
                                   dir.path() + "\\AUX", pipe, dir.path() + "\\adir", std::string("")}) {
        EXPECT_EQ(dos_fopen(name.c_str(), "rb"), nullptr) << name;
        EXPECT_EQ(dos_fopen(name.c_str(), "rt"), nullptr) << name;
    }
    CloseHandle(server);
}

// The door puts drive and directory back as it found them after the shell;
// the directory comes without its drive, as DOS gives it.
TEST(WindowsFiles, DriveAndDirectoryRoundTrip)
{
    TempDir dir;
    dir.mkdir("deeper");
    char old[MAX_PATH];
    ASSERT_TRUE(GetCurrentDirectoryA(sizeof old, old));
    ASSERT_EQ(dos_set_dir((dir.path() + "/deeper").c_str()), 0);
    const int drive = dos_get_drive();
    char here[4096];
    dos_get_dir(here, sizeof here);
    EXPECT_EQ(std::string(1, char('A' + drive)) + ":" + here, dir.path() + "\\deeper");
    EXPECT_EQ(dos_set_dir("\\"), 0);
    dos_set_drive(drive);
    EXPECT_EQ(dos_set_dir(here), 0);
    char back[MAX_PATH];
    GetCurrentDirectoryA(sizeof back, back);
    EXPECT_EQ(std::string(back), dir.path() + "\\deeper");
    EXPECT_EQ(dos_set_dir((dir.path() + "\\MISSING").c_str()), -1);
    EXPECT_EQ(dos_set_dir(""), -1);
    SetCurrentDirectoryA(old);
}

}  // namespace
