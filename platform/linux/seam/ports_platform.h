// The host's half of the port services (platform/ports.h). The registers
// the driver touches for every byte it sends answer here, inline, from
// plain memory that the port's side keeps current under the port's mutex
// (platform/linux/com_ports.cpp, by the rules of platform/linux/fast_regs.h); a
// THR write is a store into the transmit queue. Every other access, and
// these whenever the memory cannot speak for the model, go to the model.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/uart_regs.h"

namespace host {

// A bound port as the fast path sees it; a host's port is one.
struct FastRegs {
    // What a read of each register answers: MCR's value, the transmitter's
    // status (LSR) or the lines (MSR) while nothing else can change them,
    // or NO_ANSWER: the model's.
    static constexpr int NO_ANSWER = -1;
    static constexpr int16_t FROM_QUEUE = -2, FROM_LINES = -3;
    std::atomic<int16_t> reads[UART_REGS] = {NO_ANSWER, NO_ANSWER, NO_ANSWER,  NO_ANSWER,
                                             0,         FROM_QUEUE, FROM_LINES, NO_ANSWER};
    std::atomic<bool> rx_quiet{false};   // receiver empty, no line error: LSR is the transmitter's
    std::atomic<int16_t> msr_still{-1};  // MSR while nothing can change it; -1: ask the model
    std::atomic<bool> thr_plain{false};  // a THR write only queues the byte
    const std::atomic<bool>* line_gone = nullptr;  // the hang-up, which ends MSR's answer
    // The transmit queue: the driver's bytes move the head, the sender the
    // tail. THRE while `tx_margin`, the most one byte can become, still
    // fits under `tx_limit`: nearer the limit the model decides.
    std::atomic<size_t> tx_limit{0};
    std::atomic<size_t> tx_head{0}, tx_tail{0};
    size_t tx_margin = 0;

    [[gnu::always_inline]] size_t tx_used() const
    {
        return tx_head.load(std::memory_order_acquire) - tx_tail.load(std::memory_order_acquire);
    }
    // Room for the widest byte: THRE, whatever the caller's terminal.
    [[gnu::always_inline]] bool tx_fits() const
    {
        return tx_used() + tx_margin <= tx_limit.load(std::memory_order_relaxed);
    }

    // The register `reg` (an offset) as the model would read it, or NO_ANSWER.
    [[gnu::always_inline]] int answer(unsigned reg) const
    {
        const int16_t v = reads[reg].load(std::memory_order_relaxed);
        if (v >= NO_ANSWER) [[likely]]
            return v;
        if (v == FROM_QUEUE) {
            // One look at the queue serves both bits: what TEMT says THRE says too.
            const size_t used = tx_used();
            if (!rx_quiet.load(std::memory_order_acquire) || used + tx_margin > tx_limit.load(std::memory_order_relaxed))
                return NO_ANSWER;
            return UART_LSR_THRE | (used == 0 ? UART_LSR_TEMT : 0);
        }
        if (line_gone->load(std::memory_order_acquire))
            return NO_ANSWER;
        return msr_still.load(std::memory_order_acquire);
    }

    // What a write of `v` to `reg` takes: nothing (MCR unchanged), the
    // byte into the transmit queue (which has room for it), or the model.
    enum Write { WRITE_NOTHING, WRITE_QUEUE, WRITE_MODEL };
    [[gnu::always_inline]] Write takes(unsigned reg, uint8_t v) const
    {
        if (reg == UART_TX)
            return thr_plain.load(std::memory_order_acquire) && tx_fits() ? WRITE_QUEUE : WRITE_MODEL;
        if (reg == UART_MCR && (v & UART_MCR_MASK) == reads[UART_MCR].load(std::memory_order_relaxed))
            return WRITE_NOTHING;
        return WRITE_MODEL;
    }
};

// The port of each block of eight I/O addresses whose link is bound and
// usable; null sends an access the slow way.
constexpr size_t FAST_BLOCKS = 0x10000 / UART_REGS;
extern std::atomic<FastRegs*> fast_ports[FAST_BLOCKS];

[[gnu::always_inline]] inline FastRegs* fast_port(uint16_t addr)
{
    return fast_ports[addr / UART_REGS].load(std::memory_order_acquire);
}

// Out of line: the model, the controllers, the binding.
uint8_t port_in_slow(uint16_t addr);
void port_out_slow(uint16_t addr, uint8_t value);
// The byte into the transmit queue.
void port_queue(FastRegs& f, uint8_t value);

}  // namespace host

[[gnu::always_inline]] inline uint8_t port_in(uint16_t addr)
{
    if (const host::FastRegs* f = host::fast_port(addr)) {
        if (const int v = f->answer(addr % UART_REGS); v != host::FastRegs::NO_ANSWER)
            return uint8_t(v);
    }
    return host::port_in_slow(addr);
}

[[gnu::always_inline]] inline void port_out(uint16_t addr, uint8_t value)
{
    host::FastRegs* f = host::fast_port(addr);
    switch (f ? f->takes(addr % UART_REGS, value) : host::FastRegs::WRITE_MODEL) {
    case host::FastRegs::WRITE_NOTHING:
        return;
    case host::FastRegs::WRITE_QUEUE:
        host::port_queue(*f, value);
        return;
    case host::FastRegs::WRITE_MODEL:
        host::port_out_slow(addr, value);
        return;
    }
}
