// Every door entry the documents give (the set-up recipes, the README, the
// manual page, the package's service) fits the command-line field of a BBS
// (Synchronet holds 100 characters, WWIV 79: 80 at most here), and every
// option in it is one the door takes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/files.h"

namespace {

const std::string bin = KELVANE_BIN;
const std::string source = SOURCE_DIR;
constexpr size_t ENTRY_MAX = 80;

struct Entry {
    std::string file;
    std::string text;  // from the door's program on
};

std::string read_text(const std::string& name)
{
    std::ifstream in(source + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The entry in `text` from `program` on, or empty: the program with its
// arguments (the program named alone, as ENiGMA½'s `cmd` and x84's `Door`
// do beside a list of arguments, is no command line). inetd's line gives
// the program's path and then its whole command line, its own name first:
// that command line is the entry.
std::string entry_in(const std::string& text, const std::string& program)
{
    size_t at = text.find(program + " ");
    if (at == std::string::npos)
        return "";
    if (text.compare(at + program.size(), 9, " kelvane ") == 0)
        at += program.size() + 1;
    return trimmed(text.substr(at));
}

// Markdown: an inline code span (which may run over lines) or an indented
// code line (with its continuation lines) that runs the installed door.
void markdown(const std::string& name, std::vector<Entry>* out)
{
    const std::string text = read_text(name);
    for (size_t open = text.find('`'); open != std::string::npos;) {
        const size_t close = text.find('`', open + 1);
        if (close == std::string::npos)
            break;
        std::string span = text.substr(open + 1, close - open - 1);
        for (char& c : span)
            c = c == '\n' ? ' ' : c;
        if (const std::string e = entry_in(span, "/usr/bin/kelvane"); !e.empty())
            out->push_back({name, e});
        open = text.find('`', close + 1);
    }
    const std::vector<std::string> lines = lines_of(text);
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i].rfind("    ", 0) != 0)
            continue;
        std::string command = lines[i];
        while (!command.empty() && command.back() == '\\' && i + 1 < lines.size())
            command = command.substr(0, command.size() - 1) + " " + trimmed(lines[++i]);
        if (const std::string e = entry_in(command, "/usr/bin/kelvane"); !e.empty() && command.find('`') == std::string::npos)
            out->push_back({name, e});
    }
}

// The manual page's examples: the lines between .EX and .EE, "\e" joining
// a line to the next, "\-" a hyphen.
void manual_page(const std::string& name, std::vector<Entry>* out)
{
    bool example = false;
    std::string command;
    for (std::string line : lines_of(read_text(name))) {
        if (line == ".EX" || line == ".EE") {
            example = line == ".EX";
            continue;
        }
        if (!example)
            continue;
        for (size_t at; (at = line.find("\\-")) != std::string::npos;)
            line.erase(at, 1);
        const bool more = line.size() >= 2 && line.compare(line.size() - 2, 2, "\\e") == 0;
        command += trimmed(more ? line.substr(0, line.size() - 2) : line);
        if (more) {
            command += " ";
            continue;
        }
        const size_t at = command.rfind("kelvane ", 0) == 0 ? 0 : command.find(" kelvane ");
        if (at != std::string::npos)
            out->push_back({name, command.substr(at == 0 ? 0 : at + 1)});
        command.clear();
    }
}

// A systemd unit's ExecStart.
void unit(const std::string& name, std::vector<Entry>* out)
{
    for (const std::string& line : lines_of(read_text(name)))
        if (line.rfind("ExecStart=", 0) == 0)
            out->push_back({name, line.substr(10)});
}

std::vector<Entry> documented_entries()
{
    std::vector<Entry> entries;
    markdown("docs/bbs-setups.md", &entries);
    markdown("README.md", &entries);
    manual_page("docs/kelvane.1", &entries);
    unit("scripts/package/kelvane@.service", &entries);
    return entries;
}

bool from(const std::vector<Entry>& entries, const std::string& file)
{
    for (const Entry& e : entries)
        if (e.file == file)
            return true;
    return false;
}

std::string listed(const std::vector<Entry>& entries)
{
    std::string out;
    for (const Entry& e : entries)
        out += e.file + ": " + e.text + "\n";
    return out;
}

TEST(DocumentedEntries, EachFitsABbsCommandLine)
{
    const std::vector<Entry> entries = documented_entries();
    // The documents' entries were found where they are.
    for (const char* file : {"docs/bbs-setups.md", "README.md", "docs/kelvane.1", "scripts/package/kelvane@.service"})
        EXPECT_TRUE(from(entries, file)) << "no entry found in " << file << "; found:\n" << listed(entries);
    bool synchronet = false;
    for (const Entry& e : entries) {
        EXPECT_LE(e.text.size(), ENTRY_MAX) << e.file << ": " << e.text;
        synchronet = synchronet || e.text.find(" %f ") != std::string::npos;
    }
    EXPECT_TRUE(synchronet) << "Synchronet's entry not found; found:\n" << listed(entries);
}

// Each entry's options, the BBS's substitutions made, are taken by the door:
// it is asked for its version, which it gives only when every option is
// one it knows, with a value it takes.
TEST(DocumentedEntries, EachOptionIsOneTheDoorTakes)
{
    TempDir dir;
    dir.mkdir("node1");
    for (const Entry& e : documented_entries()) {
        std::vector<std::string> args{bin};
        std::istringstream words(e.text);
        std::string word, previous;
        words >> word;  // the program
        while (words >> word) {
            const bool substituted = word.find('%') != std::string::npos || word.find('{') != std::string::npos;
            if (previous == "-n" || previous == "--node")
                word = substituted ? "1" : word;
            else if (previous == "-d" || previous == "--drop")
                word = dir.path() + "/node1";  // a drop directory that is there
            else if (substituted)
                word = word.substr(0, word.find_first_of("%{")) + "7";
            args.push_back(word);
            previous = word;
        }
        args.push_back("--version");
        DoorProcess door(args, dir.path(), {}, {});
        EXPECT_EQ(door.wait(10), 0) << e.file << ": " << e.text << "\n" << door.console();
        EXPECT_EQ(door.console().rfind("Kelvane v", 0), 0u) << e.file << ": " << e.text << "\n" << door.console();
    }
}

}  // namespace
