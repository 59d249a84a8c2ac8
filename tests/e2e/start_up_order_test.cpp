// What start-up does before the caller's first byte, and what waits for it:
// the sysop's terminal is described (terminfo, the locale) after the first
// bytes have gone; a door waiting for its caller holds no thread stack of
// megabytes and no malloc arena of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "tests/support/door_run.h"
#include "tests/support/files.h"

namespace {

const std::string PROMPT = "Press any key to Continue...";

// A terminal description that comes slowly (a home directory on a network
// file system, say): a FIFO in TERMINFO's place, whose reader waits until
// it is let through. Then empty, so that the system's own entry serves.
struct SlowTerminfo {
    explicit SlowTerminfo(const TempDir& dir, const std::string& term)
        : root(dir.path() + "/terminfo"), fifo(root + "/" + term.substr(0, 1) + "/" + term)
    {
        dir.mkdir("terminfo");
        dir.mkdir("terminfo/" + term.substr(0, 1));
        made = make_special_file(fifo, "fifo");
    }
    ~SlowTerminfo() { stop(); }
    // From now on every reader passes (a writer opens and closes at once).
    void let_through()
    {
        if (feeder.joinable())
            return;
        feeder = std::thread([this] {
            while (!done) {
                const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    close(fd);
                usleep(2000);
            }
        });
    }
    void stop()
    {
        done = true;
        if (feeder.joinable())
            feeder.join();
    }
    std::string root, fifo;
    bool made = false;
    std::atomic<bool> done{false};
    std::thread feeder;
};

TEST(StartUpOrder, CallersFirstBytesDoNotWaitForTheSysopsTerminal)
{
    DoorRun door(KELVANE_BIN);
    SlowTerminfo terminfo(door.dir, "tmux-256color");
    ASSERT_TRUE(terminfo.made);
    door.start_remote(door_sys("COM1:", "2400"), "export TERMINFO=" + shell_quote(terminfo.root));
    // The banner's first bytes while the description is still held back.
    const bool first = door.until("Kelvane", 20);
    terminfo.let_through();
    EXPECT_TRUE(first) << "the caller's first bytes waited for the sysop's terminal: " << door.received;
    ASSERT_TRUE(door.until(PROMPT, 20)) << door.received;
    EXPECT_TRUE(door.sysop->wait_for("Jane Caller")) << door.sysop->screen_text();
    door.caller.hang_up();
    const std::string text = door.ended_text();
    terminfo.stop();
    EXPECT_NE(text.find("TTY-RESTORED"), std::string::npos) << text;
}

// The door's mappings: thread stacks are the writable ones just above a
// guard page; a malloc arena is a writable part of a 64 MiB reservation.
TEST(StartUpOrder, WaitingDoorHasASmallThreadStackAndNoArenaOfItsOwn)
{
    DoorRun door(KELVANE_BIN);
    door.start_remote(door_sys("COM1:", "2400"));
    ASSERT_TRUE(door.until(PROMPT)) << door.received;
    door.caller.write_all("x");  // a byte through the port's thread
    ASSERT_TRUE(door.until("Of these, you need")) << door.received;
    std::ifstream in("/proc/" + std::to_string(door.pid()) + "/maps");
    struct Map {
        unsigned long from, to;
        std::string perm;
        bool named;
    };
    std::vector<Map> maps;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string range, perm, offset, dev, inode, name;
        l >> range >> perm >> offset >> dev >> inode >> name;
        const size_t dash = range.find('-');
        maps.push_back({std::stoul(range.substr(0, dash), nullptr, 16), std::stoul(range.substr(dash + 1), nullptr, 16),
                        perm, !name.empty()});
    }
    ASSERT_FALSE(maps.empty());
    for (const Map& m : maps) {
        if (m.to - m.from >= (1ul << 40))
            GTEST_SKIP() << "a sanitizer's build: its shadow memory is among the mappings";
    }
    for (size_t i = 1; i < maps.size(); i++) {
        const Map &m = maps[i], &before = maps[i - 1];
        if (m.named || m.perm != "rw-p")
            continue;
        if (before.perm == "---p" && !before.named && before.to == m.from) {
            EXPECT_LE(m.to - m.from, 2ul << 20) << "a thread stack of " << (m.to - m.from) / 1024 << " KiB";
        }
        if (i + 1 < maps.size()) {
            const Map& after = maps[i + 1];
            EXPECT_FALSE(after.perm == "---p" && !after.named && after.from == m.to && after.to - m.from == 64ul << 20)
                << "a malloc arena at " << std::hex << m.from;
        }
    }
    door.caller.hang_up();
    door.ended_text();
}

}  // namespace
