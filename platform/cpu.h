// Processor services: interrupt masking and the interrupt vector table.
#pragma once
#include <cstdint>

using isr_fn = void (*)();

// Interrupts off and on, in pairs that do not nest. cpu_disable while they
// are off, cpu_enable while they are on, and either inside an installed
// handler (which runs with them off) are faults: the program ends (abort).
// While interrupts are off no installed handler runs; an interrupt raised
// meanwhile is delivered once they are on again.
void cpu_disable();
void cpu_enable();

// The handler installed on vector `n` (0-255); null when none is.
isr_fn cpu_get_vector(uint8_t n);
void cpu_set_vector(uint8_t n, isr_fn handler);
