// The host's 16550 and 8259 model, bound to serial devices and
// pseudo-terminals.
#pragma once
#include "platform/host/irq_lock.h"

namespace host {
// Held while "interrupts are disabled", and by the link thread while it runs
// the installed handler.
IrqLock& interrupt_lock();
// Hands bytes written to the transmitter to the link now, not when a batch
// fills: called at every idle point and delay.
void uart_flush();
// A transmitter is full (and not held by the caller's XOFF), or CTS was off
// when last read: idle wakes at tick rate so the transmit budget is real.
bool uart_wants_ticks();
}  // namespace host
