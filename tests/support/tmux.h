// A real terminal for end-to-end tests: one tmux server of our own, one
// pane (80 x 25 unless told) running a command, read back through
// capture-pane.
#pragma once
#include <string>
#include <vector>

struct TermCell {
    std::string glyph;  // UTF-8
    int fg = 7, bg = 0;  // PC colour numbers (bright foregrounds 8-15); bg of written cells only
    bool blink = false;
};

class Tmux {
public:
    // cmd runs under /bin/sh in the pane; the pane stays after it ends.
    // An empty term leaves TERM unset.
    Tmux(const std::string& cmd, const std::string& term = "tmux-256color", int cols = 80, int rows = 25);
    ~Tmux();
    void resize(int cols, int rows);
    // Which window the other calls look at ("t" is the session's current
    // one; "t:name" a window by name).
    void select(const std::string& target) { target_ = target; }
    // A tmux format of the pane, as display-message -p gives it.
    std::string format(const std::string& fmt);
    // A tmux command on this server, as it would be typed after "tmux".
    std::string command(const std::string& args) { return run(args); }
    void keys(const std::string& tmux_keys);   // send-keys words: "F6", "Enter", "-l text"
    void type(const std::string& literal);
    std::vector<std::string> rows();           // the pane's rows as text (25 at least)
    std::vector<std::vector<TermCell>> cells();  // 25 x 80
    bool wait_for(const std::string& text, double seconds = 10);  // anywhere on screen
    void cursor(int* row, int* col, bool* visible);  // 1-based
    bool dead();
    int exit_status();  // of the pane's command, once dead
    bool wait_dead(double seconds = 10);
    std::string screen_text();  // rows joined by newlines
    std::string history_text();  // the scrolled-off lines too: tmux may push early output there
    std::string query(const std::string& format);  // a pane's format, "#{insert_flag}"
    void paste(const std::string& text);  // as a terminal pastes: bracketed when the pane asked for it

private:
    std::string run(const std::string& args);
    std::string socket_;
    std::string conf_;
    std::string target_ = "t";
};

std::string shell_quote(const std::string& s);
// xterm's colour index (0-15) as a PC colour number.
int xterm_to_pc(int xterm);
