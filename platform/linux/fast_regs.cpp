/*
 * Keeps a port's fast-path flags in step with the UART model after each access that reached it;
 * both access hooks end in the same refresh.
 */
#include "platform/linux/fast_regs.h"

#include "platform/uart_regs.h"

namespace linux_host {

void fast_refresh(FastRegs& f, const model::Uart& chip)
{
    f.mcr.store(chip.mcr(), std::memory_order_relaxed);
    f.rx_quiet.store(chip.rx_count() == 0 && !chip.line_error(), std::memory_order_release);
}

void fast_after_read(FastRegs& f, const model::Uart& chip, unsigned reg, uint8_t v, bool fixed_lines)
{
    // Only the line bits are kept, since reading MSR clears its change bits.
    if (reg == UART_MSR && fixed_lines && !f.line_gone->load(std::memory_order_acquire))
        f.msr_still.store(int16_t(v & UART_MSR_LINES), std::memory_order_release);
    fast_refresh(f, chip);
}

void fast_after_write(FastRegs& f, const model::Uart& chip, unsigned reg)
{
    // Any write but THR's clears this, so a new LCR or IER value ends the plain path at once.
    f.thr_plain.store(reg == UART_TX && !(chip.lcr() & UART_LCR_DLAB) && !(chip.ier() & UART_IER_THRI),
                      std::memory_order_release);
    fast_refresh(f, chip);
}

uint8_t port_in_slow(uint16_t base, unsigned reg) { return port_in_slow(uint16_t(base + reg)); }

void port_out_slow(uint16_t base, unsigned reg, uint8_t value) { port_out_slow(uint16_t(base + reg), value); }

}  // namespace linux_host
