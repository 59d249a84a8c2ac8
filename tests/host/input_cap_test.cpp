// Every byte a caller sends counts against the door's one cap on input,
// whatever becomes of it: a flood of bytes that the filters take out
// (telnet commands, a subnegotiation without end, XON and XOFF) is read
// no faster than keys are, and none costs the door more than a small share
// of a core. Speed itself is make bench's; here only the bounds that no
// busy machine can break: a door given less time reads less and spends
// less.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "platform/idle.h"
#include "serial/com.h"
#include "tests/support/com1_pty.h"
#include "tests/support/in_child.h"

namespace {

struct Flood {
    const char* name;
    const char* link;
    std::string start, unit;  // sent once, then over and over
};

void PrintTo(const Flood& f, std::ostream* os) { *os << f.name; }

class InputCap : public ::testing::TestWithParam<Flood> {};

double cpu_s(int who)
{
    rusage u;
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST_P(InputCap, HoldsForEveryKindOfByte)
{
    const Flood flood = GetParam();
    in_child([flood] {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        ASSERT_EQ(dup2(sv[1], STDIN_FILENO), STDIN_FILENO);
        close(sv[1]);
        open_com1_on(flood.link);
        const int caller = sv[0];
        ASSERT_EQ(write(caller, flood.start.data(), flood.start.size()), ssize_t(flood.start.size()));
        fcntl(caller, F_SETFL, O_NONBLOCK);
        std::string block;
        while (block.size() < 65536)
            block += flood.unit;
        block.resize(65536 / flood.unit.size() * flood.unit.size());

        using Clock = std::chrono::steady_clock;
        std::atomic<bool> done{false};
        size_t sent = 0;
        double pump_cpu = 0;
        const double cpu0 = cpu_s(RUSAGE_SELF);
        std::thread pump([&] {
            size_t at = 0;
            while (!done) {
                const ssize_t n = write(caller, block.data() + at, block.size() - at);
                if (n > 0) {
                    sent += size_t(n);
                    at = (at + size_t(n)) % block.size();
                } else {
                    usleep(200);  // the line is full: the door reads at its own pace
                }
                char answers[256];
                while (read(caller, answers, sizeof answers) > 0) {  // whatever the door says meanwhile
                }
            }
            pump_cpu = cpu_s(RUSAGE_THREAD);
        });
        const auto t0 = Clock::now();
        while (Clock::now() - t0 < std::chrono::seconds(1)) {  // the door at a prompt, taking keys
            if (com_getc() < 0)
                platform_idle();
        }
        done = true;
        pump.join();
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        [[maybe_unused]] const double door_cpu = cpu_s(RUSAGE_SELF) - cpu0 - pump_cpu;
        int unread = 0;
        ioctl(STDIN_FILENO, FIONREAD, &unread);
        const double taken = double(sent) - unread;
        // 125 KB a second, twice over, and a burst at the start.
        EXPECT_LE(taken, 2 * 125000 * wall + 4096) << taken / wall / 1000 << " KB a second taken off the line";
#if !defined(__SANITIZE_THREAD__)  // which makes every byte cost many times more
        EXPECT_LT(door_cpu, 0.35 * wall) << door_cpu / wall * 100 << "% of a core";
#endif
        com_close();
    });
}

INSTANTIATE_TEST_SUITE_P(
    Floods, InputCap,
    ::testing::Values(Flood{"Keys", "fd:0", "", "x"},
                      Flood{"XonAndXoff", "fd:0", "", "\x11\x13"},
                      Flood{"TelnetCommands", "telnet:0", "", "\xff\xf1\xff\xfd\x01\xff\xfe\x01"},
                      Flood{"EndlessSubnegotiation", "telnet:0", "\xff\xfa\x18", "x"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
