// The rule cpu.h gives cpu_disable and cpu_enable, as both real hosts keep
// it around their own lock: pairs that do not nest, and neither inside an
// installed handler (which runs with interrupts off). A misuse ends the
// program (abort) with what it was. Kept per thread: the main flow's pairs
// and a port thread's handler. Inline: the driver's every byte has a pair,
// and the two misuses are told apart only once one is found.
#pragma once
#include "platform/cpu.h"

namespace real_hosts {

extern constinit thread_local bool interrupts_off;  // this thread said cpu_disable
extern constinit thread_local bool in_handler;      // this thread runs an interrupt handler

[[noreturn, gnu::cold]] void interrupt_misuse(const char* what);

// Before the host takes its lock.
inline void disabling()
{
    if (in_handler || interrupts_off) [[unlikely]]
        interrupt_misuse(in_handler ? "cpu_disable inside an interrupt handler"
                                    : "cpu_disable while interrupts are off: the pairs do not nest");
    interrupts_off = true;
}

// Before the host lets its lock go.
inline void enabling()
{
    if (in_handler || !interrupts_off) [[unlikely]]
        interrupt_misuse(in_handler ? "cpu_enable inside an interrupt handler" : "cpu_enable while interrupts are on");
    interrupts_off = false;
}

// Runs an installed handler, inside the host's lock.
inline void as_handler(isr_fn handler)
{
    in_handler = true;
    handler();
    in_handler = false;
}

}  // namespace real_hosts
