// "Interrupts disabled" on the host: a handler on another thread never runs
// while the door's flow holds the lock, and runs once it lets go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/linux/irq_lock.h"

namespace {

// Some time inside, so that the two sides would meet if the lock let them:
// the door's flow holds it longer than a handler takes to come in.
void stay_a_while(int spins)
{
    std::atomic<int> n{0};
    while (n.fetch_add(1, std::memory_order_relaxed) < spins) {
    }
}

// Both ways of ordering the two sides: the shared barrier where the kernel
// has it, and a fence on each side.
struct IrqLockBoth : ::testing::TestWithParam<linux_host::IrqLock::Barrier> {};

TEST_P(IrqLockBoth, HandlerNeverRunsWhileTheLockIsHeld)
{
    linux_host::IrqLock lock(GetParam());
    std::atomic<bool> door_inside{false}, handler_inside{false}, stop{false};
    std::atomic<long> overlaps{0}, handlers{0};
    std::thread link([&] {
        while (!stop.load()) {
            lock.enter_handler();
            handler_inside.store(true);
            if (door_inside.load())
                overlaps++;
            stay_a_while(100);
            handler_inside.store(false);
            lock.leave_handler();
            handlers++;
            stay_a_while(1000);
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    long held = 0;
    while (std::chrono::steady_clock::now() < end) {
        lock.lock();
        door_inside.store(true);
        if (handler_inside.load())
            overlaps++;
        stay_a_while(20000);
        door_inside.store(false);
        lock.unlock();
        held++;
        stay_a_while(20000);
    }
    stop.store(true);
    link.join();
    EXPECT_EQ(overlaps.load(), 0) << held << " holds, " << handlers.load() << " handlers";
    EXPECT_GT(held, 100);
    EXPECT_GT(handlers.load(), 0);
}

TEST_P(IrqLockBoth, HandlerWaitsForTheUnlock)
{
    linux_host::IrqLock lock(GetParam());
    std::atomic<bool> ran{false};
    lock.lock();
    std::thread link([&] {
        lock.enter_handler();
        ran.store(true);
        lock.leave_handler();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ran.load()) << "the handler ran with interrupts disabled";
    lock.unlock();
    link.join();
    EXPECT_TRUE(ran.load());
    lock.lock();  // and the door's flow gets it back
    lock.unlock();
}

INSTANTIATE_TEST_SUITE_P(IrqLock, IrqLockBoth,
                         ::testing::Values(linux_host::IrqLock::SHARED_WHERE_THERE, linux_host::IrqLock::FENCE_BOTH),
                         [](const auto& info) { return info.param == linux_host::IrqLock::FENCE_BOTH ? "FenceBoth" : "SharedBarrier"; });

}  // namespace
