#include "platform/linux/irq_lock.h"

#if !defined(__SANITIZE_THREAD__)

#include <ctime>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace host {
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
}  // namespace

IrqLock::IrqLock()
    : shared_barrier_(syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0)
{
}

void IrqLock::wait_for_handler()
{
    for (int spins = 0; in_handler_.load(std::memory_order_acquire);)
        back_off(spins);
}

void IrqLock::enter_handler()
{
    handlers_.lock();
    for (;;) {
        in_handler_.store(true, std::memory_order_relaxed);
        if (!shared_barrier_ || syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
            std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!held_.load(std::memory_order_acquire))
            return;
        in_handler_.store(false, std::memory_order_release);  // the main flow has them off: wait
        for (int spins = 0; held_.load(std::memory_order_acquire);)
            back_off(spins);
    }
}

void IrqLock::leave_handler()
{
    in_handler_.store(false, std::memory_order_release);
    handlers_.unlock();
}

}  // namespace host
#endif
