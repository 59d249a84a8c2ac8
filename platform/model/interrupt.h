// How a UART's interrupt reaches the processor through the controllers,
// for every platform: the one rule the simulated PC's delivery and each
// real host's port threads follow. Whoever calls serialises the chip and
// the controllers as it does for their registers.
#pragma once
#include <cstddef>

#include "platform/cpu.h"
#include "platform/model/pic.h"
#include "platform/model/uart.h"

namespace model {

// The chip raises its interrupt (OUT2 up) and the controller's line `irq`
// is open to it.
bool interrupt_reaches(Uart& chip, const Pic& pic, int irq);

// The processor takes the interrupt on `irq`: the handler its vector
// holds, the line now in service; null, and nothing acknowledged, where no
// handler is installed.
isr_fn interrupt_take(Pic& pic, int irq);

// After the handler: whether it took a byte since `taken_before`
// (rx_taken). A handler that took nothing would find the same again: the
// round ends until the driver changes something.
inline bool interrupt_served(const Uart& chip, size_t taken_before) { return chip.rx_taken() != taken_before; }

}  // namespace model
