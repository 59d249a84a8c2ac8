#include "platform/common/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/common/charset_env.h"
#include "platform/common/printable.h"
#include "platform/options.h"
#include "platform/path_kind.h"

namespace {

// The file's bytes, at most SETTINGS_FILE_MAX of them; why not, or empty.
std::string read_all(const char* path, bool named, const char* label, std::string* text, bool* missing)
{
    const std::string who = std::string(label) + " " + printable(path) + ": ";
    std::string why;
    const PathKind kind = path_kind(path, &why);
    *missing = kind == PathKind::Missing;
    if (*missing)
        return named ? who + "no such file" : "";
    if (kind == PathKind::Unknown)
        return who + why;
    // Looked at before it is opened: a FIFO no one writes would hang the door.
    if (kind != PathKind::Regular)
        return who + "not a regular file";
    const std::unique_ptr<FILE, int (*)(FILE*)> f(fopen(path, "rb"), fclose);
    if (!f)
        return who + strerror(errno);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f.get())) > 0) {
        text->append(buf, n);
        if (long(text->size()) > SETTINGS_FILE_MAX)
            return who + "longer than " + std::to_string(SETTINGS_FILE_MAX) + " bytes";
    }
    if (ferror(f.get()))
        return who + strerror(errno);
    return "";
}

std::string trim(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

const DoorOption* find_named(const std::string& name)
{
    for (int i = 0; i < door_option_count; i++)
        if (name == door_options[i].name + 2)
            return &door_options[i];
    return nullptr;
}

// A value the door would refuse only once the session starts, refused here
// with its line: why, or empty.
std::string value_problem(const DoorOption& o, const std::string& value)
{
    if (value.size() > size_t(OPTION_VALUE_MAX))
        return std::string(o.name + 2) + " is too long (" + std::to_string(OPTION_VALUE_MAX) + " characters at most)";
    const bool charset = strcmp(o.var, "KELVANE_CHARSET") == 0, term = strcmp(o.var, "KELVANE_TERM") == 0;
    if (!charset && !term)
        return "";
    Charset cs;
    CallerTerm ct;
    std::string why;
    if (caller_terminal_parse(charset ? value.c_str() : nullptr, term ? value.c_str() : nullptr, &cs, &ct, &why))
        return "";
    // The reason names the variable, which the file does not: name the setting.
    const std::string var = std::string(o.var) + "=";
    if (why.rfind(var, 0) == 0)
        why = std::string(o.name + 2) + " " + why.substr(var.size());
    return printable(why.c_str());
}

// One line's setting into `values`; why it is refused, or empty.
std::string read_line(const std::string& raw, SettingsValues* values)
{
    std::string line = raw;
    if (!line.empty() && line.back() == '\r')  // written on Windows
        line.pop_back();
    for (const unsigned char c : line)
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return "a control character";
    line = trim(line);
    if (line.empty() || line[0] == '#')
        return "";
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return "not NAME = VALUE";
    const std::string name = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    const DoorOption* o = find_named(name);
    if (!o)
        return "unknown setting " + printable(name.c_str());
    if (!o->in_settings)
        return name + " is given on the command line, not here";
    if (value.empty())
        return name + " needs a value";
    if (std::string why = value_problem(*o, value); !why.empty())
        return why;
    values->emplace_back(o->var, value);
    return "";
}

}  // namespace

std::string settings_read(const char* path, bool named, const char* label, SettingsValues* values)
{
    std::string text;
    bool missing = false;
    if (std::string why = read_all(path, named, label, &text, &missing); !why.empty() || missing)
        return why;
    std::string fault;
    size_t start = 0;
    for (int number = 1; start < text.size(); number++) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string why = read_line(text.substr(start, end - start), values);
        if (!why.empty() && fault.empty())
            fault = printable(path) + ":" + std::to_string(number) + ": " + why;
        start = end + 1;
    }
    return fault;
}
