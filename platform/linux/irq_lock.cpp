#include "platform/linux/irq_lock.h"

#include <ctime>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace linux_host {
namespace {
// The other side holds on for a few register accesses: spin a little, then
// give the processor up.
void back_off(int& spins)
{
    if (++spins < 64)
        return;
    if (spins < 128) {
        std::this_thread::yield();
        return;
    }
    timespec ts = {0, 20000};
    nanosleep(&ts, nullptr);
}

// ThreadSanitizer cannot follow the barrier: there both sides fence.
#if defined(__SANITIZE_THREAD__)
constexpr bool MAY_SHARE_BARRIER = false;
#else
constexpr bool MAY_SHARE_BARRIER = true;
#endif
}  // namespace

IrqLock::IrqLock(Barrier barrier)
{
    const bool shared = MAY_SHARE_BARRIER && barrier == SHARED_WHERE_THERE &&
                        syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    gate_.store(shared ? 0 : FENCED, std::memory_order_relaxed);
}

// The main flow found the gate set: it fences where the handler cannot do
// it for both, then waits while a handler is in.
void IrqLock::lock_closer()
{
    uint8_t gate = gate_.load(std::memory_order_acquire);
    if (gate & FENCED) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        gate = gate_.load(std::memory_order_acquire);
    }
    for (int spins = 0; gate & HANDLER; gate = gate_.load(std::memory_order_acquire))
        back_off(spins);
}

// Orders the handler's announcement before its look at the main flow's
// store, and that store before it, in whatever the main flow was doing.
void IrqLock::handler_fence()
{
    if ((gate_.load(std::memory_order_relaxed) & FENCED) ||
        syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

void IrqLock::enter_handler()
{
    handlers_.lock();
    const uint8_t fenced = gate_.load(std::memory_order_relaxed) & FENCED;
    for (;;) {
        gate_.store(fenced | HANDLER, std::memory_order_relaxed);
        handler_fence();
        if (!held_.load(std::memory_order_acquire))
            return;
        gate_.store(fenced, std::memory_order_release);  // the main flow has them off: wait
        for (int spins = 0; held_.load(std::memory_order_acquire);)
            back_off(spins);
    }
}

void IrqLock::leave_handler()
{
    gate_.store(gate_.load(std::memory_order_relaxed) & FENCED, std::memory_order_release);
    handlers_.unlock();
}

}  // namespace linux_host
