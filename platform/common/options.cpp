// The command line's options, read once for both hosts. The settings go
// into the environment, where every part of the door already reads them:
// one source for each setting, whichever way the sysop gave it.
#include "platform/options.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/printable.h"

namespace {
enum class Kind { Variable, Line, Drop, Node };

struct Option {
    const char* name;
    Kind kind;
    const char* var;  // for Kind::Variable
};
constexpr Option options[] = {
    {"--line", Kind::Line, nullptr},
    {"--drop", Kind::Drop, nullptr},
    {"--node", Kind::Node, nullptr},
    {"--console", Kind::Variable, "KELVANE_CONSOLE"},
    {"--charset", Kind::Variable, "KELVANE_CHARSET"},
    {"--term", Kind::Variable, "KELVANE_TERM"},
    {"--run-dir", Kind::Variable, "KELVANE_RUN_DIR"},
    {"--log", Kind::Variable, "KELVANE_LOG"},
    {"--shell", Kind::Variable, "KELVANE_SHELL"},
};
constexpr int NODE_MAX = 32767;  // the session's node is 16-bit

const Option* find_option(const std::string& name)
{
    for (const Option& o : options)
        if (name == o.name)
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
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (st.type() == std::filesystem::file_type::not_found)
        return "no such file or directory";
    if (ec)
        return ec.message();
    if (std::filesystem::is_regular_file(st)) {
        *is_file = 1;
        return "";
    }
    *is_file = 0;
    return std::filesystem::is_directory(st) ? "" : "neither a drop file nor a directory";
}

struct Parsed {
    std::vector<char*> positional;
    std::vector<std::pair<std::string, std::string>> variables;  // in order: the last of a name wins
    char* command = nullptr;                                      // --help or --version
    const char* drop = nullptr;
    int drop_is_file = 0;
    int node = 0;
};

// One option and its value into `p`; why it is refused, or empty.
std::string take(const Option& o, const std::string& name, const char* value, Parsed* p)
{
    if (strlen(value) > size_t(OPTION_VALUE_MAX))
        return name + " is too long (" + std::to_string(OPTION_VALUE_MAX) + " characters at most)";
    switch (o.kind) {
    case Kind::Variable:
        p->variables.emplace_back(o.var, value);
        return "";
    case Kind::Line:
        for (int com = 1; com <= 4; com++)
            p->variables.emplace_back("KELVANE_COM" + std::to_string(com), value);
        return "";
    case Kind::Node:
        p->node = strcmp(value, "auto") == 0 ? NODE_AUTO : read_node(value);
        return p->node ? "" : name + " " + printable(value) + " is not a node number (1-" + std::to_string(NODE_MAX) + ")";
    case Kind::Drop:
        p->drop = value;
        if (std::string why = drop_problem(value, &p->drop_is_file); !why.empty())
            return name + " " + printable(value) + ": " + why;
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
        if (ended || strncmp(a, "--", 2) != 0) {
            p->positional.push_back(a);
            continue;
        }
        if (strcmp(a, "--") == 0) {
            ended = true;
            continue;
        }
        if (strcmp(a, "--help") == 0 || strcmp(a, "--version") == 0) {
            if (!p->command)
                p->command = a;
            continue;
        }
        if (strcmp(a, "--watch") == 0) {  // a command of its own, with its positional NODE
            p->positional.push_back(a);
            continue;
        }
        const char* eq = strchr(a, '=');
        const std::string name = eq ? std::string(a, size_t(eq - a)) : std::string(a);
        const Option* o = find_option(name);
        // An empty value, or the next option where the value should be, is
        // what a BBS's empty substitution gives: never taken as a value.
        const char* value = !o ? nullptr
                            : eq   ? eq + 1
                            : i + 1 < argc && strncmp(argv[i + 1], "--", 2) != 0 ? argv[++i]
                                                                                  : nullptr;
        std::string why = !o                 ? "unknown option " + printable(name.c_str())
                          : !value || !*value ? "option " + name + " needs a value"
                                              : take(*o, name, value, p);
        if (fault.empty())
            fault = why;
    }
    return fault;
}

// Where a refusal is told: the caller's line and the log, nothing else.
bool tells_where(const std::string& var) { return var.rfind("KELVANE_COM", 0) == 0 || var == "KELVANE_LOG"; }
}  // namespace

int platform_options(int argc, char** argv, DoorOptions* opt, char* why, int why_size)
{
    Parsed p;
    if (const std::string fault = parse(argc, argv, &p); !fault.empty()) {
        for (const auto& [var, value] : p.variables)
            if (tells_where(var))
                set_variable(var.c_str(), value);
        if (why_size > 0) {
            strncpy(why, fault.c_str(), size_t(why_size) - 1);
            why[why_size - 1] = 0;
        }
        return 0;
    }
    for (const auto& [var, value] : p.variables)
        set_variable(var.c_str(), value);
    if (p.command) {
        p.positional.resize(1);
        p.positional.push_back(p.command);
    }
    int n = 0;
    for (char* a : p.positional)
        argv[n++] = a;
    argv[n] = nullptr;
    *opt = DoorOptions{n, argv, p.drop, p.drop_is_file, p.node};
    return 1;
}
