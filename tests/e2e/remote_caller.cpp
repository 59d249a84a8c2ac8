/*
 * Runs the door in a tmux pane with its COM1 on a pseudo-terminal, gathers what the caller
 * receives there, and compares the caller's rendered screen with the sysop's, cell by cell.
 * `start` has to come first, since it creates `sysop`. `until` then adds to `received`, the bytes
 * that `caller_screen` feeds to the renderer, so a comparison covers only what `until` has read so
 * far.
 */
#include "tests/e2e/remote_caller.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include "platform/common/cp437.h"

namespace {
const std::string bin = KELVANE_BIN;
const std::string e2e_dir = std::string(SOURCE_DIR) + "/tests/e2e";

// One line of the renderer: cells as "glyph<TAB>fg<TAB>bg" joined by <US>.
std::vector<TermCell> parse_row(const std::string& l)
{
    std::vector<TermCell> cells;
    size_t i = 0;
    while (i < l.size() && l[i] != '\n') {
        size_t j = l.find('\x1f', i);
        if (j == std::string::npos)
            j = l.find('\n', i);
        const std::string cell = l.substr(i, j - i);
        const size_t t1 = cell.find('\t'), t2 = cell.find('\t', t1 + 1);
        TermCell c;
        // Only the glyph is cut out: atoi stops at the tab after the foreground's number by
        // itself.
        c.glyph = cell.substr(0, t1);
        c.fg = xterm_to_pc(atoi(cell.c_str() + t1 + 1));
        c.bg = xterm_to_pc(atoi(cell.c_str() + t2 + 1));
        cells.push_back(c);
        i = j + 1;
    }
    return cells;
}
}  // namespace

void RemoteCaller::start(const std::string& drop, const std::string& locked, const std::string& device,
                         const std::string& env, const std::string& args, const std::string& wrapper)
{
    // Made as Node1 but named /node1 in door.cfg: on a case-sensitive file system the door has to
    // match the name whatever its case.
    dir.mkdir("Node1");
    dir.write("Node1/door.sys", drop);
    dir.write("door.cfg", "gap\n" + dir.path() + "/node1\nSysop Sam\nThe Board\n" + locked + "\n");
    const std::string dev = device.empty() ? caller.slave : device;
    // `code=$?` comes straight after the door, because the stty comparison would overwrite the
    // status. `env`, `wrapper` and `args` go in unquoted, so each may hold several shell words.
    sysop = std::make_unique<Tmux>("cd " + shell_quote(dir.path()) + " && before=$(stty -g) && " + env +
                                   " KELVANE_COM1=" + shell_quote(dev) + " " + wrapper + " " + shell_quote(bin) +
                                   " " + args + "; code=$?; [ \"$before\" = \"$(stty -g)\" ] && echo TTY-RESTORED; "
                                   "echo EXIT=$code");
}

void RemoteCaller::until(const std::string& text)
{
    // The search covers the joined bytes, so a text split between two reads is still found.
    for (int tries = 0; received.find(text, matched) == std::string::npos && tries < 3; tries++)
        received += caller.read_for(5, text);
    const size_t at = received.find(text, matched);
    ASSERT_NE(at, std::string::npos) << "waited for " << text;
    // Text found once is not found again: a two-byte match at 10 sets this to 12, and the next
    // call for the same text needs a new arrival.
    matched = at + text.size();
}

std::vector<std::vector<TermCell>> RemoteCaller::caller_screen(const std::string& bytes, int* row, int* col)
{
    // Without the npm step the renderer is not there: the test ends here at
    // once rather than on every wait after, and ctest counts it as skipped
    // (cmake/tests.cmake).
    if (access((e2e_dir + "/node_modules/@xterm/headless/package.json").c_str(), R_OK) != 0)
        throw std::runtime_error("the caller's screen cannot be rendered: " E2E_NO_RENDERER);
    const std::string& raw = bytes.empty() ? received : bytes;
    std::string utf8;
    for (unsigned char c : raw) {
        // Three bytes hold any CP437 character in UTF-8: 0xCD, the double line, becomes E2 95 90.
        // The returned length is used, so no terminator is needed.
        char buf[3];
        utf8.append(buf, size_t(cp437_to_utf8(c, buf)));
    }
    const std::string in = dir.write("caller.bytes", utf8_xterm ? raw : utf8);
    const std::string cmd = "node " + shell_quote(e2e_dir + "/render.js") + (utf8_xterm ? " --xterm" : "") +
                            (wrap_off ? " --nowrap" : "") + " --rows " + std::to_string(caller_rows) + " < " +
                            shell_quote(in);
    FILE* p = popen(cmd.c_str(), "r");
    std::vector<std::vector<TermCell>> rows;
    char line[65536];
    while (p && fgets(line, sizeof line, p)) {
        if (rows.size() < size_t(caller_rows)) {
            rows.push_back(parse_row(line));
        } else if (row && col) {
            // The cursor's line follows the screen's rows; a line of another form leaves `row` and
            // `col` as they were.
            sscanf(line, "cursor\t%d\t%d", row, col);
        }
    }
    if (p)
        pclose(p);
    return rows;
}

void RemoteCaller::expect_sysop_sees_what_caller_sees(const char* where)
{
    const auto theirs = caller_screen();
    // A renderer that fails gives too few rows, which would be indexed below.
    ASSERT_EQ(theirs.size(), size_t(caller_rows)) << "the renderer ran (npm install in tests/e2e)";
    // The caller's screen is rendered once, as its bytes are fixed; the sysop's is read anew on
    // each try.
    expect_same_screen([this] { return sysop->cells(); }, [&theirs] { return theirs; }, 23, where);
    for (size_t r = 23; r < theirs.size(); r++)
        for (size_t c = 0; c < theirs[r].size(); c++)
            ASSERT_EQ(theirs[r][c].glyph, " ") << where << ": the caller's row " << r + 1 << " column " << c + 1;
}

void expect_same_screen(const std::function<Cells()>& first, const std::function<Cells()>& second, int rows,
                        const char* where)
{
    // Both screens need at least `rows` rows of 80 cells, as they are indexed unchecked.
    Cells ours, theirs;
    for (int tries = 0; tries < 40; tries++) {  // a terminal is painted within 50 ms
        ours = first();
        theirs = second();
        bool same = true;
        // Waiting ends when the glyphs agree; colours are checked only afterwards, on the last
        // pair read. If the tries run out, that same pair names the first cell that differs.
        for (int r = 0; r < rows && same; r++)
            for (int c = 0; c < 80 && same; c++)
                same = ours[r][c].glyph == theirs[r][c].glyph;
        if (same)
            break;
        usleep(50000);
    }
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < 80; c++) {
            const TermCell& a = ours[r][c];
            const TermCell& b = theirs[r][c];
            ASSERT_EQ(a.glyph, b.glyph) << where << ": row " << r + 1 << " column " << c + 1;
            if (a.glyph != " ") {
                ASSERT_EQ(a.fg, b.fg) << where << ": foreground at row " << r + 1 << " column " << c + 1;
                ASSERT_EQ(a.bg, b.bg) << where << ": background at row " << r + 1 << " column " << c + 1;
            }
        }
    }
}
