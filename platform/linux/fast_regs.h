// How a host's port keeps the memory of its fast path (FastRegs, in the
// host's half of platform/ports.h) current: after each access that went to
// the model, under the port's mutex, so that whatever the fast path answers
// is what the model would have answered.
#pragma once
#include <cstdint>

#include "platform/model/uart.h"
#include "platform/ports.h"

namespace linux_host {

// MCR, and whether LSR is the transmitter's alone (no byte received, no
// line error), as the model stands.
void fast_refresh(FastRegs& f, const model::Uart& chip);
// After the model read `v` from `reg`: MSR read just now reads the same
// until the lines change, and on a link without modem lines
// (`fixed_lines`) only the hang-up changes them.
void fast_after_read(FastRegs& f, const model::Uart& chip, unsigned reg, uint8_t v, bool fixed_lines);
// After the model took a write of `reg`: a THR write stays a plain store
// into the queue until DLAB or the THRE interrupt is set.
void fast_after_write(FastRegs& f, const model::Uart& chip, unsigned reg);

}  // namespace linux_host
