// "Interrupts disabled" on the host. The main flow disables them around
// every byte the driver writes; a link thread runs an interrupt handler
// now and then. So the main flow's side is a store, a load and a store,
// with no fence: it says it holds the lock, then looks whether a handler
// has come in (or is about to). The handler's side carries the cost: it
// says it is coming in, then a process-wide barrier (membarrier) orders
// the main flow's store before its own look at it, as a fence in the main
// flow would have; one of the two always sees the other. Where the kernel
// has no such barrier, the gate is set for good and the main flow's slow
// side takes an ordinary fence instead.
//
// The main flow is one thread (there is one thread of control); handlers,
// from any link thread, run one at a time.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

namespace linux_host {

class IrqLock {
public:
    // FENCE_BOTH: never the shared barrier (for tests of that side).
    enum Barrier { SHARED_WHERE_THERE, FENCE_BOTH };
    explicit IrqLock(Barrier barrier = SHARED_WHERE_THERE);
    // The main flow: cpu_disable and cpu_enable. Not nested.
    [[gnu::always_inline]] void lock()
    {
        held_.store(true, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);  // the handler's barrier does the rest
        if (gate_.load(std::memory_order_acquire)) [[unlikely]]
            lock_closer();
    }
    [[gnu::always_inline]] void unlock() { held_.store(false, std::memory_order_release); }

    // A handler runs between these: never while the main flow holds the lock.
    void enter_handler();
    void leave_handler();

private:
    // The gate's bits: a handler is in or coming in; no process-wide barrier.
    static constexpr uint8_t HANDLER = 1, FENCED = 2;
    [[gnu::cold, gnu::noinline]] void lock_closer();  // off the main flow's path: its pair stays a leaf
    void handler_fence();
    std::atomic<bool> held_{false};    // written by the main flow only
    std::atomic<uint8_t> gate_{0};     // written by the constructor, then by a handler's thread only
    std::mutex handlers_;              // one handler at a time
};

}  // namespace linux_host
