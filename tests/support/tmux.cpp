/*
 * Drives a terminal by running the tmux program for each request: the constructor starts a private
 * server, keys and text go in through send-keys, and the screen comes back from capture-pane as
 * rows or coloured cells. Requests go through run(), which reaches the server by its socket name.
 * Nothing tells the caller when the pane changes, so after sending keys it polls with wait_for or
 * wait_dead. The destructor ends the server and removes its configuration file.
 */
#include "tests/support/tmux.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

std::string shell_quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::string Tmux::run(const std::string& args)
{
    // Error output is dropped and the exit status ignored, so a failed command shows only as
    // missing output.
    const std::string cmd = "tmux -u -L " + socket_ + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    if (!p)
        return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    pclose(p);
    return out;
}

Tmux::Tmux(const std::string& cmd, const std::string& term, int cols, int rows)
{
    // The process id keeps parallel test programs apart, the counter the terminals within one
    // program; both go into the socket and the file name.
    static int serial = 0;
    socket_ = "kelvane-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    // The options come with the server: a command that ends at once must
    // still leave its pane to be read.
    conf_ = "/tmp/" + socket_ + ".conf";
    if (FILE* f = fopen(conf_.c_str(), "w")) {
        fputs("set -g remain-on-exit on\nset -g status off\n", f);
        fclose(f);
    }
    const std::string env = term.empty() ? "env -u TERM" : "env TERM=" + term;
    // Quoted twice because two shells unwrap it: popen's shell takes off the outer layer, the
    // shell tmux starts takes off the inner one. The exec leaves no extra shell in between, so the
    // pane's exit status is that of the command.
    run("-f " + conf_ + " new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -s t " +
        shell_quote("exec " + env + " LANG=C.UTF-8 LC_ALL=C.UTF-8 /bin/sh -c " + shell_quote(cmd)));
}

void Tmux::resize(int cols, int rows)
{
    run("resize-window -t t -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

std::string Tmux::format(const std::string& fmt)
{
    std::string out = run("display-message -t " + target_ + " -p " + shell_quote(fmt));
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

Tmux::~Tmux()
{
    run("kill-server");
    unlink(conf_.c_str());
}

// The words stay unquoted so that the shell splits them into several keys; type() quotes its text
// and passes -l, so "Enter" is typed as five letters.
void Tmux::keys(const std::string& k) { run("send-keys -t " + target_ + " " + k); }
void Tmux::type(const std::string& literal) { run("send-keys -t " + target_ + " -l " + shell_quote(literal)); }

std::vector<std::string> Tmux::rows()
{
    std::vector<std::string> out;
    std::string all = run("capture-pane -t " + target_ + " -p");
    size_t i = 0;
    // Runs on past the end of the text until there are 25 rows: "a\nb" gives "a", "b" and 23 empty
    // strings. A taller pane gives more rows.
    while (out.size() < 25 || i < all.size()) {
        const size_t j = all.find('\n', i);
        if (j == std::string::npos) {
            out.push_back(i < all.size() ? all.substr(i) : "");
            i = all.size();
            continue;
        }
        out.push_back(all.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

std::string Tmux::screen_text()
{
    std::string s;
    for (const std::string& r : rows())
        s += r + "\n";
    return s;
}

// -S - and -E - reach from the oldest history line to the bottom of the screen, and -J joins lines
// the terminal wrapped.
std::string Tmux::history_text() { return run("capture-pane -t " + target_ + " -p -J -S - -E -"); }

// Asks the session's current window, whatever select() has chosen; format() follows the selection.
std::string Tmux::query(const std::string& format)
{
    std::string out = run("display-message -t t -p " + shell_quote(format));
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

void Tmux::paste(const std::string& text)
{
    // The text passes through a named tmux buffer, which -d deletes once it is pasted.
    run("set-buffer -b test " + shell_quote(text));
    run("paste-buffer -p -d -b test -t t");
}

int xterm_to_pc(int xterm)
{
    // The two numberings swap the red and blue bits: xterm 1 (red) is PC 4 and 3 is 6. Bright
    // colours keep their offset, so 9 gives 12; indices from 16 up fall back to 7.
    static const int base[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return xterm < 8 ? base[xterm] : xterm < 16 ? base[xterm - 8] + 8 : 7;
}

namespace {

struct Pen {
    int fg = 7, bg = 0;
    bool bold = false, blink = false;
};

void apply_sgr(const std::string& params, Pen* pen)
{
    std::vector<int> v;
    size_t i = 0;
    // The <= makes empty parameters yield one 0, so a bare ESC[m resets the pen, and "1;" reads as
    // 1 then 0.
    while (i <= params.size()) {
        size_t j = params.find(';', i);
        if (j == std::string::npos)
            j = params.size();
        v.push_back(j > i ? atoi(params.substr(i, j - i).c_str()) : 0);
        i = j + 1;
    }
    for (size_t k = 0; k < v.size(); k++) {
        const int n = v[k];
        if (n == 0)
            *pen = Pen{};
        else if (n == 1)
            pen->bold = true;
        else if (n == 22)
            pen->bold = false;
        else if (n == 5)
            pen->blink = true;
        else if (n == 25)
            pen->blink = false;
        else if (n >= 30 && n <= 37)
            pen->fg = xterm_to_pc(n - 30);
        else if (n == 39)
            pen->fg = 7;
        else if (n >= 40 && n <= 47)
            pen->bg = xterm_to_pc(n - 40);
        else if (n == 49)
            pen->bg = 0;
        else if (n >= 90 && n <= 97)
            pen->fg = xterm_to_pc(n - 90) + 8;
        else if ((n == 38 || n == 48) && k + 2 < v.size() && v[k + 1] == 5) {
            (n == 38 ? pen->fg : pen->bg) = xterm_to_pc(v[k + 2]);
            // Steps over the 5 and the index; otherwise 38;5;1 would set the foreground and then
            // also read as blink and bold.
            k += 2;
        }
    }
}

// On an 8-colour terminal bold is how the door shows a bright foreground.
TermCell cell_of(const Pen& pen, const std::string& glyph)
{
    // Bold lifts blue 1 to 9, while a foreground that is already bright, such as 12 from code 94,
    // stays as it is.
    TermCell c;
    c.glyph = glyph;
    c.fg = pen.bold && pen.fg < 8 ? pen.fg + 8 : pen.fg;
    c.bg = pen.bg;
    c.blink = pen.blink;
    return c;
}
}  // namespace

std::vector<std::vector<TermCell>> Tmux::cells()
{
    std::vector<std::vector<TermCell>> out(25, std::vector<TermCell>(80, TermCell{" "}));
    const std::string all = run("capture-pane -t " + target_ + " -p -e");
    // One pen serves the whole capture: a colour set on one row holds on the next until a sequence
    // changes it.
    Pen pen;
    int row = 0, col = 0;
    for (size_t i = 0; i < all.size() && row < 25;) {
        const unsigned char c = all[i];
        if (c == 0x1b && i + 1 < all.size() && all[i + 1] == '[') {
            size_t j = i + 2;
            while (j < all.size() && !isalpha(static_cast<unsigned char>(all[j])))
                j++;
            // Only sequences ending in m change the pen; others are skipped up to their final
            // letter and take up no column.
            if (j < all.size() && all[j] == 'm')
                apply_sgr(all.substr(i + 2, j - i - 2), &pen);
            i = j + 1;
            continue;
        }
        if (c == '\n') {
            row++;
            col = 0;
            i++;
            continue;
        }
        // The lead byte gives the length of the UTF-8 character, so a three-byte box-drawing glyph
        // fills one cell.
        const size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (col < 80)
            out[row][col] = cell_of(pen, all.substr(i, len));
        col++;
        i += len;
    }
    return out;
}

bool Tmux::wait_for(const std::string& text, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The deadline is tested before the screen, so a wait of 0 seconds returns false without
    // looking.
    while (std::chrono::steady_clock::now() < end) {
        if (screen_text().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void Tmux::cursor(int* row, int* col, bool* visible)
{
    // tmux counts from 0. If no answer comes the zeros stay, and the caller gets row 1, column 1,
    // hidden.
    int y = 0, x = 0, f = 0;
    sscanf(format("#{cursor_y} #{cursor_x} #{cursor_flag}").c_str(), "%d %d %d", &y, &x, &f);
    *row = y + 1;
    *col = x + 1;
    *visible = f;
}

bool Tmux::dead() { return format("#{pane_dead}") == "1"; }

// Ask only after dead() is true: atoi turns an empty answer into 0, which looks like success.
int Tmux::exit_status() { return atoi(format("#{pane_dead_status}").c_str()); }

bool Tmux::wait_dead(double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (dead())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
