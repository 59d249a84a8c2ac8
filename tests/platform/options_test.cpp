// The command line's options and the settings file: where options may
// stand, their long and short forms, what each sets, what the settings
// file gives below the command line and the environment, and every way a
// command line or a settings file is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/options.h"
#include "tests/support/files.h"

namespace {

// SetUp clears these, TearDown puts them back, and the check after a refusal walks through them. A
// variable the options can set has to stand here, or its value would pass from one case to the
// next and a refusal that sets it would go unnoticed.
const char* const variables[] = {"KELVANE_COM1",    "KELVANE_COM2", "KELVANE_COM3",    "KELVANE_COM4",
                                 "KELVANE_CONSOLE", "KELVANE_TERM", "KELVANE_CHARSET", "KELVANE_RUN_DIR",
                                 "KELVANE_LOG",     "KELVANE_SHELL"};

// A null value removes the variable. On Windows _putenv_s removes it when given an empty string,
// so null and "" come to the same there; elsewhere "" leaves a variable that is set but empty.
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

// Unset and empty both read as "-", the mark the tables use for a variable without a value, so the
// difference between the two branches of put does not show in the results.
std::string got(const char* var)
{
    const char* v = getenv(var);
    return v && *v ? v : "-";
}

// "@" in an argument stands for the test's directory.
std::string expand(const std::string& s, const std::string& dir)
{
    // Replaces the first "@" only, so a text can name the directory once. With the directory
    // /tmp/t, "@/a #1=b.log" becomes "/tmp/t/a #1=b.log". Text without "@" comes back unchanged,
    // which lets every string of a row pass through here.
    const size_t at = s.find('@');
    return at == std::string::npos ? s : s.substr(0, at) + dir + s.substr(at + 1);
}

// One row of either table. args, env, file and named are what the run is given; the other members
// after name are what it must result in. When error is set, only the message and the variables are
// compared, so positional, drop, drop_is_file and node count for accepted rows alone.
struct Case {
    const char* name;
    std::vector<std::string> args;                           // after the program's name
    std::vector<std::pair<const char*, const char*>> env;    // set before
    std::vector<std::string> positional;                     // after the program's name
    // Read in two ways. For an accepted row just the listed variables are compared. For a refused
    // row a variable that is not listed must be unset, unless the row's env gave it a value
    // beforehand.
    std::vector<std::pair<const char*, const char*>> after;  // "-": unset
    const char* drop;                                        // null: none
    int drop_is_file;
    int node;
    const char* error;  // null: accepted
    // The last two members have defaults, so a row without a settings file can end at error.
    const char* file = nullptr;   // the default settings file, @/kelvane.conf; null: none
    const char* named = nullptr;  // @/named.conf, for --settings; null: none
};

class Options : public ::testing::TestWithParam<Case> {
protected:
    TempDir dir;
    // What the variables held before the test. An empty string stands for one that was not set.
    std::vector<std::pair<const char*, std::string>> saved;
    void SetUp() override
    {
        for (const char* v : variables) {
            const char* was = getenv(v);
            // The value is copied into a string before put runs, because the pointer from getenv
            // may no longer be valid once the environment changes.
            saved.emplace_back(v, was ? was : "");
            put(v, nullptr);
        }
        // The two things the --drop rows can name: a file, for which drop_is_file must be 1, and a
        // directory, for which it must be 0.
        dir.write("DOOR.SYS", "COM1:\n");
        dir.mkdir("node2");
    }
    void TearDown() override
    {
        // An empty saved text goes back as null, which removes the variable instead of setting it
        // to nothing.
        for (const auto& [v, was] : saved)
            put(v, was.empty() ? nullptr : was.c_str());
    }
};

TEST_P(Options, Table)
{
    const Case& c = GetParam();
    // SetUp has cleared the whole list by now, so a row starts with its own variables and no
    // others, whatever the shell that runs the tests has set.
    for (const auto& [var, value] : c.env)
        put(var, value);
    if (c.file)
        dir.write("kelvane.conf", expand(c.file, dir.path()));
    if (c.named)
        dir.write("named.conf", expand(c.named, dir.path()));
    // keep owns the text and argv only points into it. All arguments are therefore added before
    // the first pointer is taken: a later push_back could move the strings and leave earlier
    // pointers dangling.
    std::vector<std::string> keep{"kelvane"};
    for (const std::string& a : c.args)
        keep.push_back(expand(a, dir.path()));
    std::vector<char*> argv;
    for (std::string& a : keep)
        argv.push_back(a.data());
    // The array ends in a null pointer as main's argv does. The count passed below is keep.size(),
    // which leaves it out.
    argv.push_back(nullptr);

    DoorOptions opt{};
    char why[256] = "";
    // Passed whether or not the row wrote the file. That is how default_missing_is_silent gets a
    // default path with nothing behind it.
    const std::string default_settings = dir.path() + "/kelvane.conf";
    const int ok = platform_options_with(int(keep.size()), argv.data(), &opt, why, sizeof why, default_settings.c_str());
    if (c.error) {
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(std::string(why), expand(c.error, dir.path()));
        // Refused: nothing set but where the fault is told (the line and
        // the log), wherever they stand.
        for (const char* v : variables) {
            // A variable the row itself set beforehand is left out of the comparison, since its
            // value would say nothing about what the refused run did.
            bool before = false;
            for (const auto& [var, value] : c.env)
                before = before || std::string(var) == v;
            // Unset is what is expected unless the row lists the variable. For
            // fault_sets_only_the_line_and_the_log this demands "-" of KELVANE_SHELL, although
            // --shell stood before the fault, while the four COM variables and KELVANE_LOG must
            // have their values.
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
    // An ASSERT, so that a refused run ends here with its message instead of going on to read
    // opt.argv.
    ASSERT_EQ(ok, 1) << why;
    std::vector<std::string> pos;
    // Starts at 1 because argv[0] is the program's name, compared on its own below. For "door.cfg
    // --line stdio --help" the loop finds just "--help": asking for help drops the other
    // positionals too.
    for (int i = 1; i < opt.argc; i++)
        pos.emplace_back(opt.argv[i]);
    EXPECT_EQ(pos, c.positional);
    EXPECT_EQ(opt.argv[opt.argc], nullptr);
    EXPECT_EQ(std::string(opt.argv[0]), "kelvane");
    for (const auto& [var, value] : c.after)
        EXPECT_EQ(got(var), expand(value, dir.path())) << var;
    // A null opt.drop is compared as "-", so it fails the test plainly; building a std::string
    // from a null pointer would be undefined behaviour. A row without a drop insists on null.
    if (c.drop)
        EXPECT_EQ(opt.drop ? std::string(opt.drop) : "-", expand(c.drop, dir.path()));
    else
        EXPECT_EQ(opt.drop, nullptr);
    EXPECT_EQ(opt.drop_is_file, c.drop_is_file);
    EXPECT_EQ(opt.node, c.node);
}

// One character over the limit and exactly at it, which the refusal text gives as 4095. Rows keep
// longest_value.c_str() and not a copy, so the string has to live as long as the tests do, and at
// namespace scope it does.
const std::string long_value(OPTION_VALUE_MAX + 1, 'x');
const std::string longest_value(OPTION_VALUE_MAX, 'x');

// What every host takes.
std::vector<Case> command_lines()
{
    // One --line fills all four COM variables; the row "before" checks each, others a sample. Node
    // numbers are tried on both sides of the range: 32767 passes, while 0, 32768 and a number of
    // twenty digits, too large for 64 bits, are refused. A fault does not stop the search for the
    // line and the log: in "--log -l stdio" the missing value is reported, yet -l still sets the
    // line. Messages repeat the option as it was typed, so "-n 0" is refused as -n and not as
    // --node.
    std::vector<Case> cases{
    Case{"none", {"door.cfg"}, {}, {"door.cfg"}, {{"KELVANE_COM1", "-"}}, nullptr, 0, 0, nullptr},
    Case{"positional_kept_in_order", {"door.cfg", "LOCAL", "extra"}, {}, {"door.cfg", "LOCAL", "extra"}, {}, nullptr, 0, 0, nullptr},
    Case{"before", {"--line", "stdio", "door.cfg"}, {}, {"door.cfg"},
         {{"KELVANE_COM1", "stdio"}, {"KELVANE_COM2", "stdio"}, {"KELVANE_COM3", "stdio"}, {"KELVANE_COM4", "stdio"}}, nullptr, 0, 0, nullptr},
    Case{"after", {"door.cfg", "5", "--line", "fd:3"}, {}, {"door.cfg", "5"}, {{"KELVANE_COM1", "fd:3"}, {"KELVANE_COM3", "fd:3"}}, nullptr, 0, 0, nullptr},
    Case{"between", {"door.cfg", "--node", "7", "LOCAL"}, {}, {"door.cfg", "LOCAL"}, {}, nullptr, 0, 7, nullptr},
    Case{"equals_form", {"--line=telnet-tcp:127.0.0.1:2323", "--node=12", "door.cfg"}, {}, {"door.cfg"},
         {{"KELVANE_COM2", "telnet-tcp:127.0.0.1:2323"}}, nullptr, 0, 12, nullptr},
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
    Case{"help_then_version_the_first_wins", {"--help", "door.cfg", "--version"}, {}, {"--help"}, {}, nullptr, 0, 0, nullptr},
    Case{"version_then_help_the_first_wins", {"door.cfg", "--version", "--help"}, {}, {"--version"}, {}, nullptr, 0, 0, nullptr},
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
    Case{"fault_sets_only_the_line_and_the_log", {"--line", "stdio", "--shell", "/bin/sh", "--nope", "--log", "@/x.log"}, {}, {},
         {{"KELVANE_COM1", "stdio"}, {"KELVANE_COM2", "stdio"}, {"KELVANE_COM3", "stdio"}, {"KELVANE_COM4", "stdio"},
          {"KELVANE_LOG", "@/x.log"}}, nullptr, 0, 0, "unknown option --nope"},
    Case{"too_long", {"--log", long_value, "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "--log is too long (4095 characters at most)"},
    Case{"node_not_a_number", {"--node", "two", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "--node two is not a node number (1-32767)"},
    Case{"node_signed", {"--node", "+2", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "--node +2 is not a node number (1-32767)"},
    Case{"node_zero", {"--node", "0", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "--node 0 is not a node number (1-32767)"},
    Case{"node_too_big", {"--node", "32768", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "--node 32768 is not a node number (1-32767)"},
    Case{"node_huge", {"--node", "99999999999999999999", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "--node 99999999999999999999 is not a node number (1-32767)"},
    // The short forms: the same options, as a BBS's short command line gives them.
    Case{"short_forms", {"-l", "stdio", "-d", "@/node2", "-n", "4", "-c", "utf-8", "-t", "auto", "-L", "@/k.log",
                         "-s", "/bin/sh", "door.cfg"}, {}, {"door.cfg"},
         {{"KELVANE_COM1", "stdio"}, {"KELVANE_COM4", "stdio"}, {"KELVANE_CHARSET", "utf-8"}, {"KELVANE_TERM", "auto"},
          {"KELVANE_LOG", "@/k.log"}, {"KELVANE_SHELL", "/bin/sh"}}, "@/node2", 0, 4, nullptr},
    Case{"short_and_long_last_wins", {"--node", "2", "door.cfg", "-n", "3", "-l", "fd:4", "--line=fd:5"}, {}, {"door.cfg"},
         {{"KELVANE_COM1", "fd:5"}}, nullptr, 0, 3, nullptr},
    Case{"short_help_is_help", {"door.cfg", "-l", "stdio", "-h"}, {}, {"--help"}, {}, nullptr, 0, 0, nullptr},
    Case{"short_version_first_wins", {"-V", "--help"}, {}, {"--version"}, {}, nullptr, 0, 0, nullptr},
    Case{"lone_dash_is_positional", {"door.cfg", "-"}, {}, {"door.cfg", "-"}, {}, nullptr, 0, 0, nullptr},
    Case{"short_unknown", {"door.cfg", "-x", "1"}, {}, {}, {}, nullptr, 0, 0, "unknown option -x"},
    Case{"short_takes_no_attached_value", {"-n4", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "unknown option -n4"},
    Case{"short_takes_no_equals_value", {"-n=4", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "unknown option -n=4"},
    Case{"short_missing_value_before_short_option", {"-d", "-n", "2", "door.cfg"}, {}, {}, {}, nullptr, 0, 0,
         "option -d needs a value"},
    Case{"long_missing_value_before_short_option", {"--log", "-l", "stdio", "door.cfg"}, {}, {}, {{"KELVANE_COM1", "stdio"}, {"KELVANE_COM2", "stdio"}, {"KELVANE_COM3", "stdio"}, {"KELVANE_COM4", "stdio"}}, nullptr, 0, 0,
         "option --log needs a value"},
    Case{"short_node_checked", {"-n", "0", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "-n 0 is not a node number (1-32767)"},
    Case{"short_drop_checked", {"-d", "@/nowhere", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "-d @/nowhere: no such file or directory"},
    };
#ifndef _WIN32
    // The options of a host with a sysop's terminal and watch sockets.
    const std::vector<Case> linux_cases{
    Case{"short_forms_of_the_host", {"-C", "/dev/pts/9", "-r", "/run/k", "door.cfg"}, {}, {"door.cfg"},
         {{"KELVANE_CONSOLE", "/dev/pts/9"}, {"KELVANE_RUN_DIR", "/run/k"}}, nullptr, 0, 0, nullptr},
    Case{"each_variable", {"--console", "/dev/pts/9", "--charset", "utf-8", "--term", "xterm", "--run-dir", "/run/k",
                           "--log", "/var/log/k.log", "--shell", "/bin/bash", "door.cfg"}, {}, {"door.cfg"},
         {{"KELVANE_CONSOLE", "/dev/pts/9"}, {"KELVANE_CHARSET", "utf-8"}, {"KELVANE_TERM", "xterm"},
          {"KELVANE_RUN_DIR", "/run/k"}, {"KELVANE_LOG", "/var/log/k.log"}, {"KELVANE_SHELL", "/bin/bash"},
          {"KELVANE_COM1", "-"}}, nullptr, 0, 0, nullptr},
    Case{"option_wins_over_variable", {"door.cfg", "--line", "telnet:0", "--console", "/dev/tty2"},
         {{"KELVANE_COM1", "/dev/ttyUSB0"}, {"KELVANE_COM2", "stdio"}, {"KELVANE_CONSOLE", "/dev/tty1"}}, {"door.cfg"},
         {{"KELVANE_COM1", "telnet:0"}, {"KELVANE_COM2", "telnet:0"}, {"KELVANE_CONSOLE", "/dev/tty2"}}, nullptr, 0, 0, nullptr},
    Case{"watch_keeps_its_node", {"--run-dir", "/tmp/r", "--watch", "2"}, {}, {"--watch", "2"},
         {{"KELVANE_RUN_DIR", "/tmp/r"}}, nullptr, 0, 0, nullptr},
    Case{"empty_equals_value", {"--console=", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "option --console needs a value"},
    };
    // The rows common to all hosts stay in front and these are added behind them, so both sets run
    // in the one CommandLines suite.
    cases.insert(cases.end(), linux_cases.begin(), linux_cases.end());
#else
    // Windows has no sysop's terminal to name and no watch sockets.
    cases.push_back(Case{"no_console", {"--console", "x", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "unknown option --console"});
    // Tried in its short form, so the pair covers both spellings: an option this host lacks is
    // reported just like one that exists nowhere.
    cases.push_back(Case{"no_run_dir", {"-r", "x", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "unknown option -r"});
#endif
    return cases;
}
// Each row's name becomes the end of its test's name, as in CommandLines/Options.Table/node_zero.
// GoogleTest therefore needs names that are unique within the table and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(CommandLines, Options, ::testing::ValuesIn(command_lines()),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit applies to the value and not to the line: "log = " is not counted, so the line with
// longest_value is accepted although it is longer than 4095 characters. Rows keep pointers into
// these strings as well.
const std::string long_setting = "log = " + long_value + "\n";
const std::string longest_setting = "log = " + longest_value + "\n";
// Two characters, 65536 more and the line end make 65539 bytes, just over the 65536 allowed. The
// whole text is one comment line, so the size is the only thing left to refuse.
const std::string big_file = "# " + std::string(65536, '#') + "\n";

// The settings file: @/kelvane.conf is the default one, read when it is
// there; --settings @/named.conf names another, read instead.
std::vector<Case> settings_files()
{
    return {
    Case{"default_read", {"door.cfg"}, {}, {"door.cfg"},
         {{"KELVANE_TERM", "auto"}, {"KELVANE_CHARSET", "utf-8"}, {"KELVANE_LOG", "@/k.log"}, {"KELVANE_SHELL", "/bin/sh"}},
         nullptr, 0, 0, nullptr,
         "# the sysop's\n\nterm = auto\n   # indented comment\ncharset=utf-8\nlog = @/k.log\n  shell\t=\t/bin/sh  \n"},
    Case{"default_missing_is_silent", {"door.cfg"}, {}, {"door.cfg"}, {{"KELVANE_TERM", "-"}}, nullptr, 0, 0, nullptr},
    Case{"command_line_wins", {"door.cfg", "-t", "xterm", "--log", "@/mine.log"}, {}, {"door.cfg"},
         {{"KELVANE_TERM", "xterm"}, {"KELVANE_LOG", "@/mine.log"}, {"KELVANE_CHARSET", "utf-8"}}, nullptr, 0, 0, nullptr,
         "term = auto\nlog = @/k.log\ncharset = utf-8\n"},
    Case{"environment_wins", {"door.cfg"}, {{"KELVANE_TERM", "ansi-bbs"}}, {"door.cfg"},
         {{"KELVANE_TERM", "ansi-bbs"}, {"KELVANE_LOG", "@/k.log"}}, nullptr, 0, 0, nullptr, "term = auto\nlog = @/k.log\n"},
    Case{"empty_variable_is_unset", {"door.cfg"}, {{"KELVANE_TERM", ""}}, {"door.cfg"}, {{"KELVANE_TERM", "auto"}},
         nullptr, 0, 0, nullptr, "term = auto\n"},
    Case{"last_of_a_name_wins", {"door.cfg"}, {}, {"door.cfg"}, {{"KELVANE_TERM", "xterm"}}, nullptr, 0, 0, nullptr,
         "term = auto\nterm = xterm\n"},
    Case{"value_kept_whole", {"door.cfg"}, {}, {"door.cfg"}, {{"KELVANE_LOG", "@/a #1=b.log"}}, nullptr, 0, 0, nullptr,
         "log = @/a #1=b.log\n"},
    Case{"windows_line_ends", {"door.cfg"}, {}, {"door.cfg"}, {{"KELVANE_TERM", "xterm"}, {"KELVANE_LOG", "@/k.log"}},
         nullptr, 0, 0, nullptr, "term = xterm\r\nlog = @/k.log\r\n"},
    Case{"no_last_newline", {"door.cfg"}, {}, {"door.cfg"}, {{"KELVANE_TERM", "xterm"}}, nullptr, 0, 0, nullptr,
         "term = xterm"},
    Case{"named_instead_of_default", {"--settings", "@/named.conf", "door.cfg"}, {}, {"door.cfg"},
         {{"KELVANE_CHARSET", "utf-8"}, {"KELVANE_TERM", "-"}}, nullptr, 0, 0, nullptr, "term = auto\n", "charset = utf-8\n"},
    Case{"named_short", {"door.cfg", "-f", "@/named.conf"}, {}, {"door.cfg"}, {{"KELVANE_LOG", "@/n.log"}}, nullptr, 0, 0,
         nullptr, nullptr, "log = @/n.log\n"},
    Case{"longest_setting", {"door.cfg"}, {}, {"door.cfg"}, {{"KELVANE_LOG", longest_value.c_str()}}, nullptr, 0, 0,
         nullptr, longest_setting.c_str()},
    Case{"help_reads_none", {"door.cfg", "--help"}, {}, {"--help"}, {{"KELVANE_TERM", "-"}}, nullptr, 0, 0, nullptr,
         "nonsense\nterm = auto\n"},
    Case{"version_reads_none", {"-V", "-f", "@/none.conf"}, {}, {"--version"}, {}, nullptr, 0, 0, nullptr},

    Case{"named_missing", {"--settings", "@/none.conf", "door.cfg"}, {}, {}, {}, nullptr, 0, 0,
         "--settings @/none.conf: no such file"},
    Case{"named_directory", {"-f", "@/node2", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "--settings @/node2: not a regular file"},
    Case{"named_empty", {"--settings", "", "door.cfg"}, {}, {}, {}, nullptr, 0, 0, "option --settings needs a value"},
    Case{"unknown_name", {"door.cfg"}, {}, {}, {}, nullptr, 0, 0, "@/kelvane.conf:2: unknown setting colour", "term = auto\ncolour = red\n"},
    Case{"unknown_name_shown_safe", {"door.cfg"}, {}, {}, {}, nullptr, 0, 0, "@/kelvane.conf:1: unknown setting c??lour",
         "c\xc3\xb6lour = red\n"},
    Case{"long_form_is_no_name", {"door.cfg"}, {}, {}, {}, nullptr, 0, 0, "@/kelvane.conf:1: unknown setting --term", "--term = auto\n"},
    Case{"entry_options_not_here", {"door.cfg"}, {}, {}, {}, nullptr, 0, 0,
         "@/kelvane.conf:1: line is given on the command line, not here", "line = stdio\n"},
    Case{"no_settings_within_settings", {"door.cfg"}, {}, {}, {}, nullptr, 0, 0,
         "@/kelvane.conf:1: settings is given on the command line, not here", "settings = @/named.conf\n", "log = x\n"},
    Case{"no_value", {"door.cfg"}, {}, {}, {}, nullptr, 0, 0, "@/kelvane.conf:1: shell needs a value", "shell =   \n"},
    Case{"no_equals", {"door.cfg"}, {}, {}, {}, nullptr, 0, 0, "@/kelvane.conf:3: not NAME = VALUE", "\n\nterm auto\n"},
    Case{"bad_term", {"door.cfg"}, {}, {}, {}, nullptr, 0, 0, "@/kelvane.conf:1: term vt52 is not ansi-bbs, xterm or auto",
         "term = vt52\n"},
    Case{"bad_charset", {"door.cfg"}, {}, {}, {}, nullptr, 0, 0,
         "@/kelvane.conf:1: charset latin1 is not cp437, utf-8 or auto", "charset = latin1\n"},
    Case{"bad_value_shown_safe", {"door.cfg"}, {}, {}, {}, nullptr, 0, 0,
         "@/kelvane.conf:1: charset l??tin1 is not cp437, utf-8 or auto", "charset = l\xc3\xa4tin1\n"},
    Case{"control_character_never_echoed", {"door.cfg"}, {}, {}, {}, nullptr, 0, 0, "@/kelvane.conf:2: a control character",
         "term = auto\nlog = /tmp/\x1b]0;owned\x07.log\n"},
    Case{"delete_is_a_control_character", {"door.cfg"}, {}, {}, {}, nullptr, 0, 0, "@/kelvane.conf:1: a control character",
         "# \x7f\n"},
    Case{"value_too_long", {"door.cfg"}, {}, {}, {}, nullptr, 0, 0,
         "@/kelvane.conf:1: log is too long (4095 characters at most)", long_setting.c_str()},
    Case{"file_too_big", {"door.cfg"}, {}, {}, {}, nullptr, 0, 0,
         "settings file @/kelvane.conf: longer than 65536 bytes", big_file.c_str()},
    Case{"first_fault_named", {"door.cfg"}, {}, {}, {}, nullptr, 0, 0, "@/kelvane.conf:2: term vt52 is not ansi-bbs, xterm or auto",
         "\nterm = vt52\ncolour = red\n"},
    Case{"file_fault_sets_only_the_log", {"door.cfg", "--line", "stdio"}, {}, {},
         {{"KELVANE_COM1", "stdio"}, {"KELVANE_COM2", "stdio"}, {"KELVANE_COM3", "stdio"}, {"KELVANE_COM4", "stdio"},
          {"KELVANE_LOG", "@/k.log"}}, nullptr, 0, 0, "@/kelvane.conf:2: unknown setting colour",
         "shell = /bin/sh\ncolour = red\nlog = @/k.log\ncharset = utf-8\n"},
    Case{"option_fault_told_in_the_file_log", {"door.cfg", "--nope"}, {}, {}, {{"KELVANE_LOG", "@/k.log"}}, nullptr, 0, 0,
         "unknown option --nope", "term = xterm\nlog = @/k.log\n"},
    Case{"option_fault_before_file_fault", {"door.cfg", "--nope"}, {}, {}, {}, nullptr, 0, 0, "unknown option --nope",
         "colour = red\n"},
    };
}
// Runs the same Table test over the second list. The prefix keeps the two sets apart, so a row's
// name has to be unique only within its own table.
INSTANTIATE_TEST_SUITE_P(SettingsFiles, Options, ::testing::ValuesIn(settings_files()),
                         [](const auto& info) { return std::string(info.param.name); });

// A --drop that is not there, or is a device or a FIFO: refused, named,
// and never opened (a FIFO no one writes would hang an open for reading).
TEST(OptionsDrop, RefusesWhatIsNeitherAFileNorADirectory)
{
    TempDir dir;
    // why is only the end of the message; the option and the path are put before it when it is
    // compared.
    struct Bad {
        std::string path;
        std::string why;
    };
    // A path that does not exist can be tried on every host. The FIFO and /dev/null are added only
    // where the file system has such things.
    std::vector<Bad> bads{{dir.path() + "/nowhere", "no such file or directory"}};
    if (posix_file_system()) {
        // If the FIFO could not be made, its path would simply be missing and would be refused
        // with the other message, so the test stops here instead.
        ASSERT_TRUE(make_special_file(dir.path() + "/fifo", "fifo"));
        bads.push_back({dir.path() + "/fifo", "neither a drop file nor a directory"});
        bads.push_back({"/dev/null", "neither a drop file nor a directory"});
    }
    for (const Bad& b : bads) {
        // argv takes pointers to writable characters and b is const, so the path is copied. The
        // fixed arguments are arrays and not string literals for the same reason.
        std::string arg = b.path;
        char name[] = "kelvane", flag[] = "--drop", cfg[] = "door.cfg";
        char* argv[] = {name, flag, arg.data(), cfg, nullptr};
        DoorOptions opt{};
        // Emptied for each path, so that a message left from the one before cannot pass for this
        // one's.
        char why[256] = "";
        EXPECT_EQ(platform_options(4, argv, &opt, why, sizeof why), 0) << b.path;
        EXPECT_EQ(std::string(why), "--drop " + b.path + ": " + b.why);
    }
}

// A settings file that is not a plain file (a FIFO no one writes would
// hang the door on opening it), or holds a NUL: refused, with where.
TEST(OptionsSettings, RefusesWhatIsNoPlainFile)
{
    TempDir dir;
    // The directory itself is the one path of the wrong kind that every host can offer, so the
    // loop has something to try even without POSIX special files.
    std::vector<std::string> specials{dir.path()};
    if (posix_file_system()) {
        ASSERT_TRUE(make_special_file(dir.path() + "/fifo", "fifo"));
        specials.push_back(dir.path() + "/fifo");
        specials.push_back("/dev/null");
    }
    for (const std::string& path : specials) {
        // Each path is tried both as the file named with -f and as the default one. A default file
        // may be missing without complaint, but one that is there and is not a regular file is
        // refused all the same.
        for (const bool named : {true, false}) {
            std::string arg = path;
            char name[] = "kelvane", flag[] = "-f", cfg[] = "door.cfg";
            char* named_argv[] = {name, flag, arg.data(), cfg, nullptr};
            char* plain_argv[] = {name, cfg, nullptr};
            DoorOptions opt{};
            char why[256] = "";
            // The named run passes null for the default, so the only settings file in play is the
            // one after -f. The other run has no option at all and gets the path as its default.
            EXPECT_EQ(named ? platform_options_with(4, named_argv, &opt, why, sizeof why, nullptr)
                            : platform_options_with(2, plain_argv, &opt, why, sizeof why, path.c_str()), 0) << path;
            // The message tells which way the file was chosen. A named one is reported as
            // --settings even though it was given here as -f.
            EXPECT_EQ(std::string(why), (named ? "--settings " : "settings file ") + path + ": not a regular file");
        }
    }
    // The length is given because a string built from the literal alone would end at the NUL. The
    // first line has 12 bytes, the NUL is one and "log = x\n" has 8, which makes 21.
    dir.write("zero.conf", std::string("term = auto\n\0log = x\n", 21));
    char name[] = "kelvane", cfg[] = "door.cfg";
    char* argv[] = {name, cfg, nullptr};
    DoorOptions opt{};
    char why[256] = "";
    const std::string path = dir.path() + "/zero.conf";  // "nul" is a device on Windows
    EXPECT_EQ(platform_options_with(2, argv, &opt, why, sizeof why, path.c_str()), 0);
    EXPECT_EQ(std::string(why), path + ":2: a control character");
}

}  // namespace
