// "Interrupts disabled" on the host. The main flow disables them around
// every byte the driver writes; a link thread runs an interrupt handler
// now and then. So the main flow's side is two plain stores and a load,
// and the handler's side carries the cost: a process-wide barrier
// (membarrier) between announcing itself and looking at the main flow,
// which makes the main flow's store visible as a fence of its own would.
// Where the kernel has no such barrier, both sides use ordinary fences.
//
// The main flow is one thread (there is one thread of control); handlers,
// from any link thread, run one at a time.
#pragma once
#include <atomic>
#include <mutex>

namespace host {

#if defined(__SANITIZE_THREAD__)
// Under ThreadSanitizer, which cannot follow the barrier: a plain mutex,
// the same contract.
class IrqLock {
public:
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    void enter_handler() { m_.lock(); }
    void leave_handler() { m_.unlock(); }

private:
    std::mutex m_;
};
#else
class IrqLock {
public:
    IrqLock();
    // The main flow: cpu_disable and cpu_enable. Not nested.
    void lock()
    {
        held_.store(true, std::memory_order_relaxed);
        if (shared_barrier_)
            std::atomic_signal_fence(std::memory_order_seq_cst);  // the handler's barrier does the rest
        else
            std::atomic_thread_fence(std::memory_order_seq_cst);
        if (in_handler_.load(std::memory_order_acquire)) [[unlikely]]
            wait_for_handler();
    }
    void unlock() { held_.store(false, std::memory_order_release); }

    // A handler runs between these: never while the main flow holds the lock.
    void enter_handler();
    void leave_handler();

private:
    [[gnu::cold, gnu::noinline]] void wait_for_handler();  // off the main flow's path: its pair stays a leaf
    std::atomic<bool> held_{false};        // written by the main flow only
    std::atomic<bool> in_handler_{false};  // written by the handler's thread only
    std::mutex handlers_;                  // one handler at a time
    bool shared_barrier_;                  // membarrier is there
};
#endif

}  // namespace host
