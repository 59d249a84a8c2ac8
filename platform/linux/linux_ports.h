// The COM ports on Linux: the shared 16550 and 8259 model bound to serial
// devices, pseudo-terminals, pipes and sockets (platform/linux/linux_ports.cpp).
#pragma once
#include <string>

#include "platform/linux/irq_lock.h"

namespace linux_host {
// Held while "interrupts are disabled", and by the link thread while it runs
// the installed handler.
IrqLock& interrupt_lock();
// Runs an installed handler as the interrupt would: with interrupts off,
// which the handler must not change.
void run_handler(void (*handler)());
// Hands bytes written to the transmitter to the link now, not when a batch
// fills: called at every idle point and delay, and before the door waits
// on anything else. True when a transmitter that was full has room again,
// so that the driver's wait for THRE need not sleep.
bool tx_queues_flush();
// The main flow is about to wait in its idle point: it has looked at what
// the driver's ring holds and found nothing it takes now. The receiver may
// hand over another burst of the caller's bytes.
void uart_door_idle();
// What the transmitters hold reaches the links (and leaves the devices'
// own buffers) within the ending's bound, or two seconds when the ending
// has not begun; a caller's XOFF or hang-up cuts the wait short.
void tx_queues_drain();
// A transmitter is full (and not held by the caller's XOFF), or CTS was off
// when last read: idle wakes at tick rate so the transmit budget is real.
bool tx_queues_want_ticks();
// SIGHUP to a door whose caller is on its standard input/output: the
// caller hung up, and the line drops carrier. Async-signal-safe.
void uart_stdio_hung_up();
// The caller's line as start-up names it ("serial device /dev/ttyS0"):
// the first port bound to one; empty when none is.
std::string uart_line_title();
}  // namespace linux_host
