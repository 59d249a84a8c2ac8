// The COM ports on Windows: the shared 16550 and 8259 model bound to serial
// ports and sockets (platform/win32/windows_ports.cpp).
#pragma once
#include <mutex>

namespace win32 {
// Held while "interrupts are disabled", and by a link's thread while it
// runs the installed handler.
std::mutex& interrupt_lock();
// The driver last found a status bit (THRE or CTS) that only time or the far
// side can change: idle wakes at tick rate so the transmit budget is real.
bool tx_queues_want_ticks();
}  // namespace win32
