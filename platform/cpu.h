// Processor services: interrupt masking and the interrupt vector table.
#pragma once
#include <cstdint>

using isr_fn = void (*)();

// Interrupts off and on. Not nested: one cpu_enable ends every cpu_disable.
// While interrupts are off no installed handler runs; an interrupt raised
// meanwhile is delivered once they are on again.
void cpu_disable();
void cpu_enable();

// The handler installed on vector `n` (0-255); null when none is.
isr_fn cpu_get_vector(uint8_t n);
void cpu_set_vector(uint8_t n, isr_fn handler);
