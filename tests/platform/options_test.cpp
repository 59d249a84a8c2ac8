// The command line's options: where they may stand, what each sets, and
// every way a command line is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/options.h"
#include "tests/support/files.h"

namespace {

const char* const variables[] = {"KELVANE_COM1",    "KELVANE_COM2", "KELVANE_COM3",    "KELVANE_COM4",
                                 "KELVANE_CONSOLE", "KELVANE_TERM", "KELVANE_CHARSET", "KELVANE_RUN_DIR",
                                 "KELVANE_LOG",     "KELVANE_SHELL"};

void put(const char* var, const char* value)
{
#ifdef _WIN32
    _putenv_s(var, value ? value : "");
#else
    if (value)
        setenv(var, value, 1);
    else
        unsetenv(var);
#endif
}

std::string got(const char* var)
{
    const char* v = getenv(var);
    return v && *v ? v : "-";
}

// "@" in an argument stands for the test's directory.
std::string expand(const std::string& s, const std::string& dir)
{
    const size_t at = s.find('@');
    return at == std::string::npos ? s : s.substr(0, at) + dir + s.substr(at + 1);
}

struct Case {
    const char* name;
    std::vector<std::string> args;                           // after the program's name
    std::vector<std::pair<const char*, const char*>> env;    // set before
    std::vector<std::string> positional;                     // after the program's name
    std::vector<std::pair<const char*, const char*>> after;  // "-": unset
    const char* drop;                                        // null: none
    int drop_is_file;
    int node;
    const char* error;  // null: accepted
};

class Options : public ::testing::TestWithParam<Case> {
protected:
    TempDir dir;
    std::vector<std::pair<const char*, std::string>> saved;
    void SetUp() override
    {
        for (const char* v : variables) {
            const char* was = getenv(v);
            saved.emplace_back(v, was ? was : "");
            put(v, nullptr);
        }
        dir.write("DOOR.SYS", "COM1:\n");
        dir.mkdir("node2");
    }
    void TearDown() override
    {
        for (const auto& [v, was] : saved)
            put(v, was.empty() ? nullptr : was.c_str());
    }
};

TEST_P(Options, Table)
{
    const Case& c = GetParam();
    for (const auto& [var, value] : c.env)
        put(var, value);
    std::vector<std::string> keep{"kelvane"};
    for (const std::string& a : c.args)
        keep.push_back(expand(a, dir.path()));
    std::vector<char*> argv;
    for (std::string& a : keep)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    DoorOptions opt{};
    char why[256] = "";
    const int ok = platform_options(int(keep.size()), argv.data(), &opt, why, sizeof why);
    if (c.error) {
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(std::string(why), c.error);
        // Refused: nothing set but where the fault is told (the line and
        // the log), wherever they stand.
        for (const char* v : variables) {
            bool before = false;
            for (const auto& [var, value] : c.env)
                before = before || std::string(var) == v;
            std::string want = "-";
            for (const auto& [var, value] : c.after)
                if (std::string(var) == v)
                    want = expand(value, dir.path());
            if (!before) {
                EXPECT_EQ(got(v), want) << v;
            }
        }
        return;
    }
    ASSERT_EQ(ok, 1) << why;
    std::vector<std::string> pos;
    for (int i = 1; i < opt.argc; i++)
        pos.emplace_back(opt.argv[i]);
    EXPECT_EQ(pos, c.positional);
    EXPECT_EQ(opt.argv[opt.argc], nullptr);
    EXPECT_EQ(std::string(opt.argv[0]), "kelvane");
    for (const auto& [var, value] : c.after)
        EXPECT_EQ(got(var), value) << var;
    if (c.drop)
        EXPECT_EQ(opt.drop ? std::string(opt.drop) : "-", expand(c.drop, dir.path()));
    else
        EXPECT_EQ(opt.drop, nullptr);
    EXPECT_EQ(opt.drop_is_file, c.drop_is_file);
    EXPECT_EQ(opt.node, c.node);
}

const std::string long_value(OPTION_VALUE_MAX + 1, 'x');
const std::string longest_value(OPTION_VALUE_MAX, 'x');

INSTANTIATE_TEST_SUITE_P(CommandLines, Options, ::testing::Values(
    Case{"none", {"door.cfg"}, {}, {"door.cfg"}, {{"KELVANE_COM1", "-"}}, nullptr, 0, 0, nullptr},
    Case{"positional_kept_in_order", {"door.cfg", "LOCAL", "extra"}, {}, {"door.cfg", "LOCAL", "extra"}, {}, nullptr, 0, 0, nullptr},
    Case{"before", {"--line", "stdio", "door.cfg"}, {}, {"door.cfg"},
         {{"KELVANE_COM1", "stdio"}, {"KELVANE_COM2", "stdio"}, {"KELVANE_COM3", "stdio"}, {"KELVANE_COM4", "stdio"}}, nullptr, 0, 0, nullptr},
    Case{"after", {"door.cfg", "5", "--line", "fd:3"}, {}, {"door.cfg", "5"}, {{"KELVANE_COM1", "fd:3"}, {"KELVANE_COM3", "fd:3"}}, nullptr, 0, 0, nullptr},
    Case{"between", {"door.cfg", "--node", "7", "LOCAL"}, {}, {"door.cfg", "LOCAL"}, {}, nullptr, 0, 7, nullptr},
    Case{"equals_form", {"--line=telnet-tcp:127.0.0.1:2323", "--node=12", "door.cfg"}, {}, {"door.cfg"},
         {{"KELVANE_COM2", "telnet-tcp:127.0.0.1:2323"}}, nullptr, 0, 12, nullptr},
    Case{"each_variable", {"--console", "/dev/pts/9", "--charset", "utf-8", "--term", "xterm", "--run-dir", "/run/k",
                           "--log", "/var/log/k.log", "--shell", "/bin/bash", "door.cfg"}, {}, {"door.cfg"},
         {{"KELVANE_CONSOLE", "/dev/pts/9"}, {"KELVANE_CHARSET", "utf-8"}, {"KELVANE_TERM", "xterm"},
          {"KELVANE_RUN_DIR", "/run/k"}, {"KELVANE_LOG", "/var/log/k.log"}, {"KELVANE_SHELL", "/bin/bash"},
          {"KELVANE_COM1", "-"}}, nullptr, 0, 0, nullptr},
    Case{"option_wins_over_variable", {"door.cfg", "--line", "telnet:0", "--console", "/dev/tty2"},
         {{"KELVANE_COM1", "/dev/ttyUSB0"}, {"KELVANE_COM2", "stdio"}, {"KELVANE_CONSOLE", "/dev/tty1"}}, {"door.cfg"},
         {{"KELVANE_COM1", "telnet:0"}, {"KELVANE_COM2", "telnet:0"}, {"KELVANE_CONSOLE", "/dev/tty2"}}, nullptr, 0, 0, nullptr},
    Case{"variable_kept_without_option", {"door.cfg"}, {{"KELVANE_SHELL", "/bin/sh"}}, {"door.cfg"},
         {{"KELVANE_SHELL", "/bin/sh"}}, nullptr, 0, 0, nullptr},
    Case{"repeated_last_wins", {"--node", "2", "--line", "stdio", "door.cfg", "--node", "3", "--line", "fd:4"}, {}, {"door.cfg"},
         {{"KELVANE_COM1", "fd:4"}}, nullptr, 0, 3, nullptr},
    Case{"double_dash_ends_options", {"--node", "2", "--", "--line", "stdio"}, {}, {"--line", "stdio"},
         {{"KELVANE_COM1", "-"}}, nullptr, 0, 2, nullptr},
    Case{"single_dash_is_positional", {"door.cfg", "-1"}, {}, {"door.cfg", "-1"}, {}, nullptr, 0, 0, nullptr},
    Case{"drop_directory", {"door.cfg", "--drop", "@/node2"}, {}, {"door.cfg"}, {}, "@/node2", 0, 0, nullptr},
    Case{"drop_file", {"--drop=@/DOOR.SYS", "door.cfg"}, {}, {"door.cfg"}, {}, "@/DOOR.SYS", 1, 0, nullptr},
    Case{"help_anywhere", {"door.cfg", "--line", "stdio", "--help"}, {}, {"--help"}, {}, nullptr, 0, 0, nullptr},
    Case{"version_anywhere", {"--version", "door.cfg"}, {}, {"--version"}, {}, nullptr, 0, 0, nullptr},
    Case{"watch_keeps_its_node", {"--run-dir", "/tmp/r", "--watch", "2"}, {}, {"--watch", "2"},
         {{"KELVANE_RUN_DIR", "/tmp/r"}}, nullptr, 0, 0, nullptr},
    Case{"longest_value", {"--log", longest_value, "door.cfg"}, {}, {"door.cfg"}, {{"KELVANE_LOG", longest_value.c_str()}}, nullptr, 0, 0, nullptr},
    Case{"node_largest", {"--node", "32767", "door.cfg"}, {}, {"door.cfg"}, {}, nullptr, 0, 32767, nullptr},
    Case{"node_auto", {"--node=auto", "door.cfg"}, {}, {"door.cfg"}, {}, nullptr, 0, NODE_AUTO, nullptr},
    Case{"node_auto_exactly", {"--node", "Auto", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "--node Auto is not a node number (1-32767)"},

    Case{"unknown", {"door.cfg", "--lines", "stdio"}, {}, {}, {}, nullptr, 0, 0, "unknown option --lines"},
    Case{"unknown_equals", {"--colour=yes", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "unknown option --colour"},
    Case{"unknown_control_bytes_shown_safe", {"--\x1b[2J"}, {}, {}, {}, nullptr, 0, 0, "unknown option --?[2J"},
    Case{"missing_value_at_end", {"door.cfg", "--line"}, {}, {}, {}, nullptr, 0, 0, "option --line needs a value"},
    Case{"missing_value_before_option", {"--drop", "--node", "2", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "option --drop needs a value"},
    Case{"empty_value", {"--shell", "", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "option --shell needs a value"},
    Case{"empty_equals_value", {"--console=", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "option --console needs a value"},
    Case{"fault_sets_only_the_line_and_the_log", {"--line", "stdio", "--shell", "/bin/sh", "--nope", "--log", "@/x.log"}, {}, {},
         {{"KELVANE_COM1", "stdio"}, {"KELVANE_COM2", "stdio"}, {"KELVANE_COM3", "stdio"}, {"KELVANE_COM4", "stdio"},
          {"KELVANE_LOG", "@/x.log"}}, nullptr, 0, 0, "unknown option --nope"},
    Case{"too_long", {"--log", long_value, "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "--log is too long (4095 characters at most)"},
    Case{"node_not_a_number", {"--node", "two", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "--node two is not a node number (1-32767)"},
    Case{"node_signed", {"--node", "+2", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "--node +2 is not a node number (1-32767)"},
    Case{"node_zero", {"--node", "0", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "--node 0 is not a node number (1-32767)"},
    Case{"node_too_big", {"--node", "32768", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "--node 32768 is not a node number (1-32767)"},
    Case{"node_huge", {"--node", "99999999999999999999", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "--node 99999999999999999999 is not a node number (1-32767)"}
));

// A --drop that is not there, or is a device or a FIFO: refused, named,
// and never opened (a FIFO no one writes would hang an open for reading).
TEST(OptionsDrop, RefusesWhatIsNeitherAFileNorADirectory)
{
    TempDir dir;
    struct Bad {
        std::string path;
        std::string why;
    };
    std::vector<Bad> bads{{dir.path() + "/nowhere", "no such file or directory"}};
    if (posix_file_system()) {
        ASSERT_TRUE(make_special_file(dir.path() + "/fifo", "fifo"));
        bads.push_back({dir.path() + "/fifo", "neither a drop file nor a directory"});
        bads.push_back({"/dev/null", "neither a drop file nor a directory"});
    }
    for (const Bad& b : bads) {
        std::string arg = b.path;
        char name[] = "kelvane", flag[] = "--drop", cfg[] = "door.cfg";
        char* argv[] = {name, flag, arg.data(), cfg, nullptr};
        DoorOptions opt{};
        char why[256] = "";
        EXPECT_EQ(platform_options(4, argv, &opt, why, sizeof why), 0) << b.path;
        EXPECT_EQ(std::string(why), "--drop " + b.path + ": " + b.why);
    }
}

}  // namespace
