// "Interrupts disabled" on the host: a lock that the driver takes around
// every byte it writes, so the uncontended path is two atomic operations
// and no call; a waiter sleeps on the futex behind std::atomic::wait.
#pragma once
#include <atomic>

namespace host {

class IrqLock {
public:
    void lock()
    {
        int free = FREE;
        if (!state_.compare_exchange_strong(free, HELD, std::memory_order_acquire))
            lock_contended(free);
    }
    void unlock()
    {
        if (state_.exchange(FREE, std::memory_order_release) == WAITED)
            state_.notify_one();
    }

private:
    static constexpr int FREE = 0, HELD = 1, WAITED = 2;  // WAITED: held, and someone sleeps on it
    void lock_contended(int seen)
    {
        if (seen != WAITED)
            seen = state_.exchange(WAITED, std::memory_order_acquire);
        while (seen != FREE) {
            state_.wait(WAITED, std::memory_order_relaxed);
            seen = state_.exchange(WAITED, std::memory_order_acquire);
        }
    }
    std::atomic<int> state_{FREE};
};

}  // namespace host
