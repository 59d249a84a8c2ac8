// The real door started by a test as a BBS starts it: in a directory, with
// variables set and chosen descriptors handed over. Whatever is not handed
// over is closed, except that standard input reads /dev/null and standard
// output and error go to a pipe the test reads as the console.
#pragma once
#include <map>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class DoorProcess {
public:
    // `fds`: the door's descriptor number, and the test's descriptor put there.
    // `ctty`: the door's descriptor that becomes its controlling terminal,
    // in a session of its own, as a BBS that owns the pseudo-terminal does;
    // one above standard error is closed then, the terminal left the
    // door's only by being its controlling terminal.
    DoorProcess(const std::vector<std::string>& args, const std::string& dir,
                const std::vector<std::pair<std::string, std::string>>& env, const std::map<int, int>& fds,
                int ctty = -1);
    ~DoorProcess();  // a door still running is killed
    // The exit code once it has ended, within `seconds`; -1 if it has not
    // (it is then killed), 128 + the signal's number if one ended it.
    int wait(double seconds = 10);
    std::string console();  // what it has printed there so far
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int console_ = -1;
    std::string text_;
};
