// libFuzzer: the command line's options. The input, cut at each NUL, is
// the arguments after the program's name. What the door is left with is
// what a plain reading of the line gives: before "--" each option takes
// its value (a long form's after '=' or as the next argument, a short
// form's only as the next; never an argument shaped like an option),
// "--help" or "--version" leaves only the first of them, "--watch"
// stays with the positional arguments, and everything after "--" is
// positional. Each setting is its option's last value; a fault refuses
// the whole line, names itself safely (no control byte, nothing outside
// ASCII) and sets only where it is told: the line and the log.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/options.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t ARGS_MAX = 64;

// Each option and the variable it sets; --line sets the four ports'.
const std::map<std::string, std::vector<std::string>> settings = {
    {"--line", {"KELVANE_COM1", "KELVANE_COM2", "KELVANE_COM3", "KELVANE_COM4"}},
    {"--drop", {}},
    {"--node", {}},
    {"--console", {"KELVANE_CONSOLE"}},
    {"--charset", {"KELVANE_CHARSET"}},
    {"--term", {"KELVANE_TERM"}},
    {"--run-dir", {"KELVANE_RUN_DIR"}},
    {"--log", {"KELVANE_LOG"}},
    {"--shell", {"KELVANE_SHELL"}},
    {"--settings", {}},
};
// The short forms, each for its long one.
const std::map<std::string, std::string> short_forms = {
    {"-l", "--line"},  {"-d", "--drop"}, {"-n", "--node"},  {"-C", "--console"}, {"-c", "--charset"},
    {"-t", "--term"},  {"-r", "--run-dir"}, {"-L", "--log"}, {"-s", "--shell"},  {"-f", "--settings"},
    {"-h", "--help"},  {"-V", "--version"},
};
const char* const variables[] = {"KELVANE_COM1",    "KELVANE_COM2", "KELVANE_COM3",    "KELVANE_COM4",
                                 "KELVANE_CONSOLE", "KELVANE_TERM", "KELVANE_CHARSET", "KELVANE_RUN_DIR",
                                 "KELVANE_LOG",     "KELVANE_SHELL"};

bool starts_with_dashes(const std::string& a) { return a.compare(0, 2, "--") == 0; }
bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// "--..." or a dash and a letter: never a value.
bool option_like(const std::string& a) { return starts_with_dashes(a) || (a.size() >= 2 && a[0] == '-' && letter(a[1])); }

struct Reading {
    bool refused = false;
    std::vector<std::string> positional;
    std::map<std::string, std::string> set;  // every variable's last value
    int node = 0;
    bool drop = false;
    std::string drop_value;
    bool own_settings = false;  // a settings file that exists: what it holds is its own tests' matter
    std::string settings_file;  // the last --settings named
};

// A node number: 1 to 32767, digits only, leading zeros or not.
bool node_number(const std::string& v, int* node)
{
    if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::string digits = v.substr(std::min(v.find_first_not_of('0'), v.size()));
    if (digits.size() > 5)
        return false;
    *node = digits.empty() ? 0 : std::stoi(digits);
    return *node >= 1 && *node <= 32767;
}

bool drop_ok(const std::string& v)
{
    std::error_code ec;
    const auto st = std::filesystem::status(v, ec);
    return !ec && (std::filesystem::is_regular_file(st) || std::filesystem::is_directory(st));
}

Reading read_line(const std::vector<std::string>& args)
{
    Reading r;
    std::string command;
    bool ended = false;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        const auto short_form = short_forms.find(a);
        const size_t eq = starts_with_dashes(a) ? a.find('=') : std::string::npos;
        const std::string name = short_form != short_forms.end() ? short_form->second : a.substr(0, eq);
        if (ended || !option_like(a)) {
            r.positional.push_back(a);
        } else if (a == "--") {
            ended = true;
        } else if (name == "--help" || name == "--version") {
            command = command.empty() ? name : command;  // a value after '=' is not looked at
        } else if (a == "--watch") {
            r.positional.push_back(a);
        } else {
            const auto o = settings.find(name);
            if (o == settings.end()) {
                r.refused = true;
                continue;
            }
            std::string value;
            if (eq != std::string::npos)
                value = a.substr(eq + 1);
            else if (i + 1 < args.size() && !option_like(args[i + 1]))
                value = args[++i];
            if (value.empty() || value.size() > size_t(OPTION_VALUE_MAX)) {
                r.refused = true;
                continue;
            }
            for (const std::string& var : o->second)
                r.set[var] = value;
            if (name == "--node" && !node_number(value, &r.node))
                r.refused = true;
            if (name == "--settings")
                r.settings_file = value;
            if (name == "--drop") {
                r.drop = true;
                r.drop_value = value;
                r.refused = r.refused || !drop_ok(value);
            }
        }
    }
    if (!command.empty()) {
        r.positional = {command};
        return r;  // a command reads no settings file
    }
    // The last one named is read: one that is no regular file refuses the line.
    if (!r.settings_file.empty()) {
        std::error_code ec;
        const auto st = std::filesystem::status(r.settings_file, ec);
        r.own_settings = !ec && std::filesystem::is_regular_file(st);
        r.refused = r.refused || !r.own_settings;
    }
    return r;
}

std::string variable(const char* var)
{
    const char* v = getenv(var);
    return v ? v : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    std::vector<std::string> args;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at <= bytes.size() && args.size() < ARGS_MAX;) {
        const size_t end = std::min(bytes.find('\0', at), bytes.size());
        args.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    for (const char* var : variables)
        unsetenv(var);

    std::vector<std::string> keep{"kelvane"};
    keep.insert(keep.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : keep)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    DoorOptions opt{};
    char why[256];
    memset(why, 'x', sizeof why);
    // No default settings file: this machine's own would change the reading.
    const int ok = platform_options_with(int(keep.size()), argv.data(), &opt, why, sizeof why, nullptr);
    const Reading want = read_line(args);
    if (want.own_settings)
        return 0;

    fuzz_check(ok == 0 || ok == 1, "platform_options returns 1 or 0");
    fuzz_check((ok == 0) == want.refused, "refused exactly when a plain reading finds a fault");
    if (ok == 0) {
        fuzz_check(memchr(why, 0, sizeof why) != nullptr && why[0] != 0, "a refusal says why, within its room");
        for (const char* p = why; *p; p++)
            fuzz_check(*p >= 0x20 && *p < 0x7F, "a refusal shown safely");
        for (const char* var : variables) {
            const bool told_there = strncmp(var, "KELVANE_COM", 11) == 0 || strcmp(var, "KELVANE_LOG") == 0;
            const auto w = want.set.find(var);
            fuzz_check(variable(var) == (told_there && w != want.set.end() ? w->second : ""),
                       "a refused line sets only the line and the log");
        }
        return 0;
    }
    std::vector<std::string> positional;
    for (int i = 1; i < opt.argc; i++)
        positional.emplace_back(opt.argv[i]);
    fuzz_check(opt.argv[opt.argc] == nullptr && std::string(opt.argv[0]) == "kelvane", "argv's ends");
    fuzz_check(positional == want.positional, "the positional arguments, in order");
    for (const char* var : variables) {
        const auto w = want.set.find(var);
        fuzz_check(variable(var) == (w != want.set.end() ? w->second : ""), "each setting its option's last value");
    }
    fuzz_check(opt.node == want.node, "the node");
    fuzz_check(want.drop ? opt.drop && opt.drop == want.drop_value : !opt.drop, "the drop file");
    return 0;
}
