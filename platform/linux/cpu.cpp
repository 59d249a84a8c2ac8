// The processor's services on the host: "interrupts disabled" and the
// interrupt vectors.
#include "platform/cpu.h"
#include "platform/linux/linux_ports.h"
#include "platform/real_hosts/interrupt_pairs.h"

namespace {
isr_fn vectors[256];
}  // namespace

// "Interrupts disabled" is the lock the serial link's thread takes around
// the handler; the rule on its use is both real hosts'.
void cpu_disable()
{
    real_hosts::disabling();
    linux_host::interrupt_lock().lock();
}
void cpu_enable()
{
    real_hosts::enabling();
    linux_host::interrupt_lock().unlock();
}

void linux_host::run_handler(isr_fn handler)
{
    interrupt_lock().enter_handler();
    real_hosts::as_handler(handler);
    interrupt_lock().leave_handler();
}

isr_fn cpu_get_vector(uint8_t n) { return __atomic_load_n(&vectors[n], __ATOMIC_ACQUIRE); }
void cpu_set_vector(uint8_t n, isr_fn handler) { __atomic_store_n(&vectors[n], handler, __ATOMIC_RELEASE); }
