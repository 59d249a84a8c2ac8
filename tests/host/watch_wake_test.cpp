// A waiting door's wake asks the watch socket nothing the idle point's
// poll has just answered, and a watcher who connects is still let in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/linux/mono_clock.h"
#include "platform/linux/watch.h"
#include "platform/watch.h"

namespace {

using namespace linux_host;

int connect_to(const char* dir)
{
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s/node3", dir);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

bool got_info(int fd)
{
    uint8_t buf[256];
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    return n > 0 && buf[0] == WATCH_INFO;
}

// The idle point's poll, as the door's idle wait makes it.
void idle_poll(int ms)
{
    pollfd fds[WATCH_POLL_FDS];
    const int n = watch_poll_fds(fds, WATCH_POLL_FDS);
    ASSERT_GE(n, 1);
    poll(fds, nfds_t(n), ms);
    watch_polled(fds, n);
}

TEST(WatchWake, KeyPumpAfterTheIdlePollAcceptsNothingAndThePollLetsTheWatcherIn)
{
    char dir[] = "/tmp/kelvane-wake-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("KELVANE_RUN_DIR", dir, 1);
    ASSERT_EQ(platform_session(3, 0, 0, "Wake Caller"), 3);

    idle_poll(0);  // a wake with nobody connecting
    const int64_t polled = mono_ms();
    const int fd = connect_to(dir);
    watch_pump();  // the next idle point's key pump, right after the wake
    const bool let_in_by_pump = got_info(fd);
    if (mono_ms() - polled >= WATCH_FRAME_MS / 2)
        GTEST_SKIP() << "too slow to tell the pump's pace from the wake's";
    EXPECT_FALSE(let_in_by_pump) << "the pump asked the socket again though the poll had just looked";

    idle_poll(1000);  // the poll sees the watcher at once
    EXPECT_TRUE(got_info(fd));
    close(fd);
}

}  // namespace
