/*
 * Runs the binary inside a tmux pane and gives tests a view of it from three sides: the pane, the
 * caller's line and /proc. start builds the shell command, and start_remote first writes the drop
 * file and exports the caller's device. The process functions depend on door.pid, which that
 * command writes, so they are of use only after a start.
 */
#include "tests/support/door_run.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>
#include <unistd.h>

std::string door_sys(const std::string& port, const std::string& speed, const std::string& graphics,
                     const std::string& minutes, const std::string& node)
{
    std::string s = port + "\r\n" + speed + "\r\n";
    for (int line = 3; line <= 36; line++)
        s += (line == 4    ? node
              : line == 10 ? std::string("Jane Caller")
              : line == 20 ? graphics
              : line == 19 ? minutes
                           : "x") +
             "\r\n";
    return s;
}

void DoorRun::start(const std::string& args, const std::string& shell, const std::string& term, int cols, int rows)
{
    dir.mkdir("Node1");
    dir.write("door.cfg", "gap\n" + dir.path() + "/node1\nSysop Sam\nThe Board\n0\n");
    // The inner shell puts its own id in door.pid and becomes the door.
    const std::string door = "sh -c 'echo $$ > door.pid; exec \"$@\"' door " + shell_quote(bin) + " " + args;
    // The terminal settings are saved before the door runs and compared after it; code=$? must
    // come first, or the comparison would overwrite the exit code.
    sysop = std::make_unique<Tmux>("cd " + shell_quote(dir.path()) + " && " + (shell.empty() ? "" : shell + "; ") +
                                       "before=$(stty -a); " + door +
                                       "; code=$?; [ \"$before\" = \"$(stty -a)\" ] && echo TTY-RESTORED; "
                                       "echo EXIT=$code",
                                   term, cols, rows);
}

void DoorRun::start_remote(const std::string& drop, const std::string& shell, const std::string& term)
{
    dir.mkdir("Node1");
    dir.write("Node1/door.sys", drop);
    start("door.cfg", (shell.empty() ? "" : shell + "; ") + "export KELVANE_COM1=" + shell_quote(caller.slave), term);
}

bool DoorRun::until(const std::string& text, double seconds)
{
    if (received.find(text) == std::string::npos)
        received += caller.read_for(seconds, text);
    return received.find(text) != std::string::npos;
}

pid_t DoorRun::pid()
{
    // The shell writes door.pid some time after start returns, so this tries 100 times, 50 ms
    // apart, about 5 s. exec keeps the process id, so the shell's number is the door's.
    for (int tries = 0; tries < 100; tries++) {
        std::ifstream f(dir.path() + "/door.pid");
        pid_t p = 0;
        if (f >> p && p > 0)
            return p;
        usleep(50000);
    }
    return -1;
}

namespace {
// The fields of /proc/PID/stat from the third (the state) on.
std::vector<std::string> stat_fields(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    // The name in parentheses may itself hold blanks or brackets, so fields are counted from the
    // last one.
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos)
        return fields;
    std::istringstream rest(stat.substr(name_end + 2));
    std::string field;
    while (rest >> field)
        fields.push_back(field);
    return fields;
}
}  // namespace

bool DoorRun::running()
{
    const std::vector<std::string> f = stat_fields(pid());
    return !f.empty() && f[0] != "Z";
}

long DoorRun::cpu_ticks()
{
    const std::vector<std::string> f = stat_fields(pid());
    // The list begins at field 3, so fields 14 and 15 are at 11 and 12.
    return f.size() > 12 ? atol(f[11].c_str()) + atol(f[12].c_str()) : -1;  // utime and stime
}

std::string DoorRun::ended_text()
{
    sysop->wait_dead();
    return sysop->history_text();
}
