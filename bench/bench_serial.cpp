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
#include <thread>
#include <vector>

#include "door/input.h"
#include "door/session.h"
#include "platform/dos.h"
#include "platform/idle.h"
#include "serial/com.h"
#include "tests/support/com1_pty.h"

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
    open_com1_on(ptsname(master));  // the caller's hour starts now: a long run must not use it up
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
    atexit([] {  // it holds the master too, so it never sees an end
        if (reader > 0)
            kill(reader, SIGTERM);
    });
}

void report(benchmark::State& state, std::vector<double>& us)
{
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["worst_us"] = us.back();
}

// The caller's end stops reading: the latency cases write and read it themselves.
void stop_reader()
{
    if (reader > 0) {
        kill(reader, SIGTERM);
        waitpid(reader, nullptr, 0);
        reader = 0;
    }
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
    stop_reader();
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
    report(state, us);
}
BENCHMARK(BM_ReceiveLatency)->Unit(benchmark::kMillisecond)->Iterations(1);

// From the caller's key leaving the far side to door_getch returning it,
// the door waiting as it does at a prompt.
void BM_DoorGetchLatency(benchmark::State& state)
{
    open_line();
    stop_reader();
    door.baud_rate = 38400;
    DosTime now;
    dos_get_time(&now);
    start_time = StartTime{now.hour, now.minute, now.second};
    std::vector<double> us;
    for (auto _ : state) {
        for (int i = 0; i < 1000; i++) {
            std::chrono::steady_clock::time_point t0;
            std::thread caller([&] {
                std::this_thread::sleep_for(std::chrono::microseconds(500));  // the door is waiting by then
                t0 = std::chrono::steady_clock::now();
                if (write(master, "k", 1) != 1)
                    abort();
            });
            door_getch();
            const auto t1 = std::chrono::steady_clock::now();
            caller.join();
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    report(state, us);
}
BENCHMARK(BM_DoorGetchLatency)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
