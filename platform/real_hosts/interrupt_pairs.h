// The rule cpu.h gives cpu_disable and cpu_enable, as both real hosts keep
// it around their own lock: pairs that do not nest, and neither inside an
// installed handler (which runs with interrupts off). A misuse ends the
// program (abort) with what it was. Kept per thread: the main flow's pairs
// and a port thread's handler. Inline: the driver's every byte has a pair,
// and the two misuses are told apart only once one is found.
#pragma once
#include "platform/cpu.h"

namespace real_hosts {

// Where this thread stands: one byte, so that each end of a pair is one
// look and one store.
enum InterruptState : unsigned char { INTERRUPTS_ON, INTERRUPTS_OFF, IN_HANDLER };
extern constinit thread_local InterruptState interrupt_state;

[[noreturn, gnu::cold]] void interrupt_misuse(const char* what);

// Before the host takes its lock.
inline void disabling()
{
    if (interrupt_state != INTERRUPTS_ON) [[unlikely]]
        interrupt_misuse(interrupt_state == IN_HANDLER ? "cpu_disable inside an interrupt handler"
                                                       : "cpu_disable while interrupts are off: the pairs do not nest");
    interrupt_state = INTERRUPTS_OFF;
}

// Before the host lets its lock go.
inline void enabling()
{
    if (interrupt_state != INTERRUPTS_OFF) [[unlikely]]
        interrupt_misuse(interrupt_state == IN_HANDLER ? "cpu_enable inside an interrupt handler"
                                                       : "cpu_enable while interrupts are on");
    interrupt_state = INTERRUPTS_ON;
}

// Runs an installed handler, inside the host's lock.
inline void as_handler(isr_fn handler)
{
    interrupt_state = IN_HANDLER;
    handler();
    interrupt_state = INTERRUPTS_ON;
}

}  // namespace real_hosts
