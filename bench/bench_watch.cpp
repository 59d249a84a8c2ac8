// The watch socket's cost: a screen change with nobody watching, and how
// often a watcher is sent the screen while the door writes without pause.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/linux/watch.h"
#include "platform/real_hosts/local.h"
#include "platform/watch.h"

namespace {

// What the door does per character it shows: a cell changes, the console
// hears of it.
void write_cell(int64_t n)
{
    uint8_t* text = real_hosts::local_text(0xB800);
    text[(n % 2000) * 2] = uint8_t('A' + n % 26);
    real_hosts::local_touched();
}

void BM_ScreenChangeNobodyWatching(benchmark::State& state)
{
    int64_t n = 0;
    for (auto _ : state)
        write_cell(n++);
}
BENCHMARK(BM_ScreenChangeNobodyWatching);

// A watcher that reads everything it is sent at once.
int attach_watcher()
{
    char dir[] = "/tmp/kelvane-bench-XXXXXX";
    if (!mkdtemp(dir))
        abort();
    setenv("KELVANE_RUN_DIR", dir, 1);
    platform_session(7, 0, 0, "Bench Caller");
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s/node7", dir);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        abort();
    pollfd fds[linux_host::WATCH_POLL_FDS];
    const int n = linux_host::watch_poll_fds(fds, linux_host::WATCH_POLL_FDS);
    poll(fds, nfds_t(n), 1000);
    linux_host::watch_polled(fds, n);
    return fd;
}

int64_t drain(int fd)
{
    int64_t screens = 0;
    uint8_t buf[linux_host::WATCH_SCREEN_SIZE + 16];
    ssize_t got;
    while ((got = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0)
        screens += buf[0] == linux_host::WATCH_SCREEN;
    return screens;
}

void BM_ScreenChangeOneWatcher(benchmark::State& state)
{
    static const int fd = attach_watcher();
    drain(fd);
    int64_t n = 0, screens = 0;
    for (auto _ : state) {
        write_cell(n++);
        if (n % 1024 == 0)
            screens += drain(fd);
    }
    screens += drain(fd);
    state.counters["screens_per_s"] = benchmark::Counter(double(screens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScreenChangeOneWatcher)->MinTime(1.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
