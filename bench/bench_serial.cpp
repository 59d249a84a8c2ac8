// The driver over the host's UART model and a pseudo-terminal: how fast
// com_putc sends, and how long a caller's byte takes to reach the ring.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "door/session.h"
#include "platform/idle.h"
#include "serial/com.h"

namespace {

int master = -1;
pid_t reader = -1;

// The caller's end reads as fast as it can, in a process of its own so
// that a syscall count of this one is the door's alone.
void open_line()
{
    if (master >= 0)
        return;
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    termios t;
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    setenv("KELVANE_COM1", ptsname(master), 1);
    door_session_reset();
    com_reset();
    com_open(1);
    com_configure(115200, 8, 0, 1);
}

void start_reader()
{
    reader = fork();
    if (reader == 0) {
        static char buf[65536];
        while (read(master, buf, sizeof buf) > 0) {
        }
        _exit(0);
    }
    fprintf(stderr, "reader pid %d\n", reader);
    atexit([] {  // it holds the master too, so it never sees an end
        if (reader > 0)
            kill(reader, SIGTERM);
    });
}

void BM_ComPutcIntoPty(benchmark::State& state)
{
    open_line();
    if (reader < 0)
        start_reader();
    for (auto _ : state) {
        for (int i = 0; i < (1 << 20); i++)
            com_putc(int16_t(i & 0xFF));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) << 20);
}
BENCHMARK(BM_ComPutcIntoPty)->Unit(benchmark::kMillisecond)->Iterations(8);

// From the far side's write to com_char_ready, the door waiting in
// platform_idle as door_getch does.
void BM_ReceiveLatency(benchmark::State& state)
{
    open_line();
    if (reader > 0) {
        kill(reader, SIGTERM);
        waitpid(reader, nullptr, 0);
        reader = 0;
    }
    std::vector<double> us;
    for (auto _ : state) {
        us.clear();
        for (int i = 0; i < 1000; i++) {
            const auto t0 = std::chrono::steady_clock::now();
            if (write(master, "k", 1) != 1)
                abort();
            while (!com_char_ready())
                platform_idle();
            const auto t1 = std::chrono::steady_clock::now();
            com_getc();
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["worst_us"] = us.back();
}
BENCHMARK(BM_ReceiveLatency)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
