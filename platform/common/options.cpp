// The command line's options, read once for both hosts. The settings go
// into the environment, where every part of the door already reads them:
// one source for each setting, whichever way the sysop gave it.
#include "platform/options.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/link_name.h"
#include "platform/common/printable.h"
#include "platform/common/settings_file.h"
#include "platform/path_kind.h"

#ifdef _WIN32
#define LINE_FORMS                                   \
    "another port such as COM12, or\n"               \
    "socket:N, telnet:N or comm:N for an inherited\n" \
    "handle N"
const char* const DEFAULT_SETTINGS = nullptr;
#else
#define LINE_FORMS                                   \
    "a device, stdio, fd:N, telnet:N,\n"             \
    "tcp:HOST:PORT or telnet-tcp:HOST:PORT"
const char* const DEFAULT_SETTINGS = "/etc/kelvane/kelvane.conf";
#endif

constexpr DoorOption door_options[] = {
    {"--line", 'l', "LINK", OptionKind::Line, nullptr, false,
     "the caller's line, for the port the drop file names\n"
     "(KELVANE_COMn): " LINE_FORMS},
    {"--drop", 'd', "PATH", OptionKind::Drop, nullptr, false,
     "the drop file itself or its directory (instead of\n"
     "configuration line 2)"},
    {"--node", 'n', "N", OptionKind::Node, nullptr, false,
     "the node; DORINFOn.DEF is read before DORINFO1.DEF;\n"
     "auto: the lowest node no running door holds"},
#ifndef _WIN32
    {"--console", 'C', "TTY", OptionKind::Variable, "KELVANE_CONSOLE", false,
     "the sysop's terminal (KELVANE_CONSOLE)"},
#endif
    {"--charset", 'c', "NAME", OptionKind::Variable, "KELVANE_CHARSET", true,
     "the caller's character set (KELVANE_CHARSET)"},
    {"--term", 't', "NAME", OptionKind::Variable, "KELVANE_TERM", true,
     "the caller's kind of terminal (KELVANE_TERM)"},
#ifndef _WIN32
    {"--run-dir", 'r', "DIR", OptionKind::Variable, "KELVANE_RUN_DIR", true,
     "where the watch sockets are (KELVANE_RUN_DIR)"},
#endif
    {"--log", 'L', "FILE", OptionKind::Variable, "KELVANE_LOG", true,
     "the session log (KELVANE_LOG)"},
    {"--shell", 's', "PROGRAM", OptionKind::Variable, "KELVANE_SHELL", true,
     "lets the sysop's Alt-D run PROGRAM (KELVANE_SHELL)"},
    {"--settings", 'f', "FILE", OptionKind::Settings, nullptr, false,
     "the settings file (below)"},
    {"--help", 'h', nullptr, OptionKind::Command, nullptr, false, "says this"},
    {"--version", 'V', nullptr, OptionKind::Command, nullptr, false, "says which door this is"},
};
constexpr int door_option_count = int(sizeof door_options / sizeof door_options[0]);

namespace {
constexpr bool letters_differ()
{
    for (int i = 0; i < door_option_count; i++)
        for (int j = i + 1; j < door_option_count; j++)
            if (door_options[i].letter && door_options[i].letter == door_options[j].letter)
                return false;
    return true;
}
static_assert(letters_differ(), "two options with one short form");

constexpr int NODE_MAX = 32767;  // the session's node is 16-bit

// "-x", a short form's shape; "-1" or "-" alone is an argument.
bool short_form(const char* a)
{
    return a[0] == '-' && ((a[1] >= 'a' && a[1] <= 'z') || (a[1] >= 'A' && a[1] <= 'Z'));
}
bool option_like(const char* a) { return strncmp(a, "--", 2) == 0 || short_form(a); }

const DoorOption* find_option(const std::string& arg)
{
    for (const DoorOption& o : door_options)
        if (arg == o.name || (o.letter && arg.size() == 2 && arg[0] == '-' && arg[1] == o.letter))
            return &o;
    return nullptr;
}

void set_variable(const char* var, const std::string& value)
{
#ifdef _WIN32
    _putenv_s(var, value.c_str());
#else
    setenv(var, value.c_str(), 1);
#endif
}

// A node number: digits only, 1 to NODE_MAX.
int read_node(const char* text)
{
    long n = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9')
            return 0;
        n = n * 10 + (*p - '0');
        if (n > NODE_MAX)
            return 0;
    }
    return int(n);
}

// A drop file or a directory, looked at without opening it: a device or a
// FIFO there is refused before anything reads from it.
std::string drop_problem(const char* path, int* is_file)
{
    std::string why;
    const PathKind kind = path_kind(path, &why);
    if (kind == PathKind::Missing)
        return "no such file or directory";
    if (kind == PathKind::Unknown)
        return why;
    *is_file = kind == PathKind::Regular ? 1 : 0;
    return kind == PathKind::Regular || kind == PathKind::Directory ? "" : "neither a drop file nor a directory";
}

struct Parsed {
    std::vector<char*> positional;
    std::vector<std::pair<std::string, std::string>> variables;  // in order: the last of a name wins
    const DoorOption* command = nullptr;                          // --help or --version
    const char* drop = nullptr;
    int drop_is_file = 0;
    int node = 0;
    bool line = false;  // --line: the lines it names are the caller's
    const char* settings = nullptr;
};

// One option and its value into `p`; why it is refused, or empty.
std::string take(const DoorOption& o, const std::string& name, const char* value, Parsed* p)
{
    if (strlen(value) > size_t(OPTION_VALUE_MAX))
        return name + " is too long (" + std::to_string(OPTION_VALUE_MAX) + " characters at most)";
    switch (o.kind) {
    case OptionKind::Variable:
        p->variables.emplace_back(o.var, value);
        return "";
    case OptionKind::Line:
        p->line = true;
        for (int com = 1; com <= 4; com++)
            p->variables.emplace_back("KELVANE_COM" + std::to_string(com), value);
        return "";
    case OptionKind::Node:
        p->node = strcmp(value, "auto") == 0 ? NODE_AUTO : read_node(value);
        return p->node ? "" : name + " " + printable(value) + " is not a node number (1-" + std::to_string(NODE_MAX) + ")";
    case OptionKind::Drop:
        p->drop = value;
        if (std::string why = drop_problem(value, &p->drop_is_file); !why.empty())
            return name + " " + printable(value) + ": " + why;
        return "";
    case OptionKind::Settings:
        p->settings = value;
        return "";
    case OptionKind::Command:
        return "";
    }
    return "";
}

// The first fault, or empty; the options after it are still read, so that
// the line and the log are known where the fault is to be told.
std::string parse(int argc, char** argv, Parsed* p)
{
    p->positional.push_back(argv[0]);
    std::string fault;
    bool ended = false;
    for (int i = 1; i < argc; i++) {
        char* a = argv[i];
        if (ended || !option_like(a)) {
            p->positional.push_back(a);
            continue;
        }
        if (strcmp(a, "--") == 0) {
            ended = true;
            continue;
        }
        if (strcmp(a, "--watch") == 0) {  // a command of its own, with its positional NODE
            p->positional.push_back(a);
            continue;
        }
        // The long form may carry its value after '='; the short form never.
        const char* eq = a[1] == '-' ? strchr(a, '=') : nullptr;
        const std::string name = eq ? std::string(a, size_t(eq - a)) : std::string(a);
        const DoorOption* o = find_option(name);
        if (o && o->kind == OptionKind::Command) {
            if (!p->command)
                p->command = o;
            continue;
        }
        // An empty value, or the next option where the value should be, is
        // what a BBS's empty substitution gives: never taken as a value.
        const char* value = !o ? nullptr
                            : eq   ? eq + 1
                            : i + 1 < argc && !option_like(argv[i + 1]) ? argv[++i]
                                                                        : nullptr;
        std::string why = !o                 ? "unknown option " + printable(name.c_str())
                          : !value || !*value ? "option " + name + " needs a value"
                                              : take(*o, name, value, p);
        if (fault.empty())
            fault = why;
    }
    return fault;
}

bool is_set(const char* var)
{
    const char* v = getenv(var);
    return v && *v;
}

// Where a refusal is told: the caller's line and the log, nothing else.
bool tells_where(const std::string& var) { return var.rfind("KELVANE_COM", 0) == 0 || var == "KELVANE_LOG"; }
}  // namespace

int platform_options_with(int argc, char** argv, DoorOptions* opt, char* why, int why_size, const char* default_settings)
{
    Parsed p;
    std::string fault = parse(argc, argv, &p);
    link_name_given(p.line);
    // The settings file's values go below the command line's and the
    // environment's: each only where neither gives its variable.
    SettingsValues file;
    if (!p.command) {
        const char* path = p.settings ? p.settings : default_settings;
        std::string file_fault =
            path ? settings_read(path, p.settings != nullptr, p.settings ? "--settings" : "settings file", &file) : "";
        if (fault.empty())
            fault = file_fault;
    }
    std::vector<std::pair<std::string, std::string>> settings;
    for (const auto& [var, value] : file) {
        bool given = is_set(var.c_str());
        for (const auto& [v, ignored] : p.variables)
            given = given || v == var;
        if (!given)
            settings.emplace_back(var, value);
    }
    settings.insert(settings.end(), p.variables.begin(), p.variables.end());
    if (!fault.empty()) {
        for (const auto& [var, value] : settings)
            if (tells_where(var))
                set_variable(var.c_str(), value);
        if (why_size > 0) {
            strncpy(why, fault.c_str(), size_t(why_size) - 1);
            why[why_size - 1] = 0;
        }
        return 0;
    }
    for (const auto& [var, value] : settings)
        set_variable(var.c_str(), value);
    if (p.command) {
        // The long form, whichever was given: the rest of the door knows that.
        static std::string command;
        command = p.command->name;
        p.positional.resize(1);
        p.positional.push_back(command.data());
    }
    int n = 0;
    for (char* a : p.positional)
        argv[n++] = a;
    argv[n] = nullptr;
    *opt = DoorOptions{n, argv, p.drop, p.drop_is_file, p.node};
    return 1;
}

int platform_options(int argc, char** argv, DoorOptions* opt, char* why, int why_size)
{
    return platform_options_with(argc, argv, opt, why, why_size, DEFAULT_SETTINGS);
}
