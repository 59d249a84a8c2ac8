/*
 * Starts a program with exactly the descriptors a test chose, then lets the test wait for its end
 * and collect its output. The constructor forks, and the child rearranges its descriptors before
 * it changes directory, sets variables and calls execv. The parent keeps the process id and the
 * read end of the console pipe, which the other methods and the destructor work on.
 */
#include "tests/support/door_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

DoorProcess::DoorProcess(const std::vector<std::string>& args, const std::string& dir,
                         const std::vector<std::pair<std::string, std::string>>& env, const std::map<int, int>& fds,
                         int ctty)
{
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        abort();
    console_ = pipe_fds[0];
    std::map<int, int> given = fds;
    // emplace leaves an existing entry alone, so a descriptor the test gave for output or error
    // wins over the pipe.
    given.emplace(STDOUT_FILENO, pipe_fds[1]);
    given.emplace(STDERR_FILENO, pipe_fds[1]);
    fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // First out of the way of every number to be taken, then in place.
        std::map<int, int> high;
        // With {3: 4, 4: 3}, copying straight into place would overwrite 4 before it was read.
        // Copies from 1024 up survive the closing loop below, and close themselves at execv; the
        // dup2 copies do not.
        for (const auto& [at, from] : given)
            high[at] = fcntl(from, F_DUPFD_CLOEXEC, 1024);
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (!given.count(STDIN_FILENO))
            high[STDIN_FILENO] = fcntl(null, F_DUPFD_CLOEXEC, 1024);
        for (int fd = 0; fd < 1024; fd++)
            close(fd);
        for (const auto& [at, from] : high)
            if (dup2(from, at) != at)
                _exit(126);
        // Only a session leader can take a controlling terminal, so setsid comes first. ctty is a
        // number in the door's own table, valid only after the dup2 loop.
        if (ctty >= 0 && (setsid() < 0 || ioctl(ctty, TIOCSCTTY, 0) != 0))
            _exit(126);
        if (ctty > STDERR_FILENO)
            close(ctty);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipe_fds[1]);
}

DoorProcess::~DoorProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(console_);
}

int DoorProcess::wait(double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // polling for the end
    }
    // The process is reaped and its number may be reused, so the destructor must not signal it.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string DoorProcess::console()
{
    // The zero timeout makes this return at once when nothing is waiting. Bytes leave the pipe
    // when read, so text_ keeps them for later calls.
    for (;;) {
        pollfd p = {console_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0)
            break;
        char buf[4096];
        const ssize_t n = read(console_, buf, sizeof buf);
        if (n <= 0)
            break;
        text_.append(buf, size_t(n));
    }
    return text_;
}
