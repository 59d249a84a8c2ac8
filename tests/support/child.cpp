/*
 * Forks, runs the body in the child, and brings the simulator's final state back to the parent
 * through a pipe. An exit handler in the child sends five length-prefixed strings, and the parent
 * reads them in that same order before it waits for the child, so a full pipe cannot block both.
 */
#include "tests/support/child.h"

#include <cstdint>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/bios.h"
#include "platform/sim/sim.h"

namespace {
int report_fd = -1;

void put(const std::string& s)
{
    const uint32_t n = uint32_t(s.size());
    if (write(report_fd, &n, sizeof n) != sizeof n || write(report_fd, s.data(), n) != ssize_t(n))
        _exit(99);
}

// Registered first, so it runs last: after the door's own exit handler.
void report()
{
    int row, col;
    sim_cursor(&row, &col);
    put(sim_console());
    put(sim_uart_sent(1));
    put(std::string(reinterpret_cast<const char*>(sim_text()), TEXT_BYTES));
    put(std::to_string(row) + " " + std::to_string(col) + " " + std::to_string(sim_now_ms()));
    put(sim_notes());
}

// A pipe may hand over less than asked, hence the loop. End of file gives false, which stops the
// chain of reads in run_child.
bool get(int fd, std::string* s)
{
    uint32_t n;
    if (read(fd, &n, sizeof n) != sizeof n)
        return false;
    s->resize(n);
    size_t got = 0;
    while (got < n) {
        const ssize_t r = read(fd, s->data() + got, n - got);
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    return true;
}
}  // namespace

ChildResult run_child(const std::function<void()>& body)
{
    int fds[2];
    if (pipe(fds) != 0)
        abort();
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        report_fd = fds[1];
        alarm(60);  // a hang is a failure, not a stuck suite
        atexit(report);
        body();
        exit(200);  // the code came back
    }
    // While the parent held this write end, a child that died before reporting would leave get
    // waiting forever.
    close(fds[1]);
    ChildResult r;
    std::string cursor;
    get(fds[0], &r.console) && get(fds[0], &r.sent) && get(fds[0], &r.screen) && get(fds[0], &cursor) &&
        get(fds[0], &r.notes);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        r.exit_code = WEXITSTATUS(status);
        r.returned = r.exit_code == 200;
    }
    // "12 5 3400" gives row 12, col 5, ended_ms 3400; without a report the defaults stay.
    if (!cursor.empty())
        sscanf(cursor.c_str(), "%d %d %ld", &r.row, &r.col, &r.ended_ms);
    return r;
}
