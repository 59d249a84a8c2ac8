// The host's half of the port services (platform/ports.h). The registers
// the driver touches for every byte it sends answer here, inline, from
// plain memory that the port's side keeps current under the port's mutex
// (platform/linux/linux_ports.cpp, by the rules of platform/linux/fast_regs.h); a
// THR write is a store into the transmit queue. Every other access, and
// these whenever the memory cannot speak for the model, go to the model.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/uart_regs.h"

namespace linux_host {

// A bound port as the fast path sees it; a host's port is one. Each
// register the fast path answers has its own field, read once a step.
struct FastRegs {
    static constexpr int NO_ANSWER = -1;  // the model's to answer
    std::atomic<uint8_t> mcr{0};          // MCR as the model holds it
    std::atomic<bool> rx_quiet{false};    // receiver empty, no line error: LSR is the transmitter's
    std::atomic<int16_t> msr_still{-1};   // MSR while nothing can change it; -1: ask the model
    std::atomic<bool> thr_plain{false};   // a THR write only queues the byte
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

    // The register `reg` (an offset) as the model would read it, or
    // NO_ANSWER. Where `reg` is a constant (PortHold's steps) only its own
    // case is left.
    [[gnu::always_inline]] int answer(unsigned reg) const
    {
        switch (reg) {
        case UART_MCR:
            return mcr.load(std::memory_order_relaxed);
        case UART_LSR: {
            if (!rx_quiet.load(std::memory_order_acquire))
                return NO_ANSWER;
            // One look at the queue serves both bits: what TEMT says THRE says too.
            const size_t used = tx_used();
            if (used + tx_margin > tx_limit.load(std::memory_order_relaxed))
                return NO_ANSWER;
            return UART_LSR_THRE | (used == 0 ? UART_LSR_TEMT : 0);
        }
        case UART_MSR:
            if (line_gone->load(std::memory_order_acquire))
                return NO_ANSWER;
            return msr_still.load(std::memory_order_acquire);
        default:
            return NO_ANSWER;
        }
    }

    // A run of accesses to the port (PortHold's): what the last one saw.
    struct Run {
        bool thre_seen = false;  // a read of LSR that this memory answered
    };
    [[gnu::always_inline]] int answer(unsigned reg, Run& run) const
    {
        const int v = answer(reg);
        run.thre_seen = reg == UART_LSR && v != NO_ANSWER;  // every answer of LSR from memory has THRE
        return v;
    }

    // What a write of `v` to `reg` takes: nothing (MCR unchanged), the
    // byte into the transmit queue (which has room for it), or the model.
    // `thre_seen`: the last access was a read of LSR that this memory
    // answered (THRE), and nothing was written since. Then the queue still
    // has the room it had: only the driver's writes take room away (a byte
    // queued, a new line speed), and the sender only gives it back.
    enum Write { WRITE_NOTHING, WRITE_QUEUE, WRITE_MODEL };
    [[gnu::always_inline]] Write takes(unsigned reg, uint8_t v, bool thre_seen = false) const
    {
        if (reg == UART_TX)
            return thr_plain.load(std::memory_order_acquire) && (thre_seen || tx_fits()) ? WRITE_QUEUE : WRITE_MODEL;
        if (reg == UART_MCR && (v & UART_MCR_MASK) == mcr.load(std::memory_order_relaxed))
            return WRITE_NOTHING;
        return WRITE_MODEL;
    }
    [[gnu::always_inline]] Write takes(unsigned reg, uint8_t v, Run& run) const
    {
        const bool seen = run.thre_seen;
        run.thre_seen = false;
        return takes(reg, v, seen);
    }
};

// The port of each block of eight I/O addresses whose link is bound and
// usable; null sends an access the slow way. An entry, once set, stays.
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
// A held port's register the slow way (platform/linux/fast_regs.cpp): the
// address made there, so that the byte's fast path keeps none for it.
[[gnu::cold]] uint8_t port_in_slow(uint16_t base, unsigned reg);
[[gnu::cold]] void port_out_slow(uint16_t base, unsigned reg, uint8_t value);

// One access, answered by `f` (which may be null) where it can; `run`,
// where there is one, is the run it belongs to.
template <class... Run>
[[gnu::always_inline]] inline uint8_t fast_in(const FastRegs* f, uint16_t base, unsigned reg, Run&... run)
{
    if (f) {
        if (const int v = f->answer(reg, run...); v != FastRegs::NO_ANSWER) [[likely]]
            return uint8_t(v);
    }
    return port_in_slow(base, reg);
}

template <class... Run>
[[gnu::always_inline]] inline void fast_out(FastRegs* f, uint16_t base, unsigned reg, uint8_t value, Run&... run)
{
    switch (f ? f->takes(reg, value, run...) : FastRegs::WRITE_MODEL) {
    case FastRegs::WRITE_NOTHING:
        return;
    case FastRegs::WRITE_QUEUE:
        port_queue(*f, value);
        return;
    case FastRegs::WRITE_MODEL:
        port_out_slow(base, reg, value);
        return;
    }
}

}  // namespace linux_host

[[gnu::always_inline]] inline uint8_t port_in(uint16_t addr)
{
    return linux_host::fast_in(linux_host::fast_port(addr), uint16_t(addr & ~(UART_REGS - 1)), addr % UART_REGS);
}

[[gnu::always_inline]] inline void port_out(uint16_t addr, uint8_t value)
{
    linux_host::fast_out(linux_host::fast_port(addr), uint16_t(addr & ~(UART_REGS - 1)), addr % UART_REGS, value);
}

// The port record is looked up once for the run of accesses, and each
// register, a constant at the driver's call, answers from its own field; a
// THR write right after THRE was answered from memory takes the room that
// answer saw (FastRegs::takes).
class PortHold {
public:
    [[gnu::always_inline]] explicit PortHold(uint16_t base)
        : f_(base % UART_REGS == 0 ? linux_host::fast_port(base) : nullptr), base_(base)
    {
    }
    [[gnu::always_inline]] uint8_t in(uint16_t reg) { return linux_host::fast_in(f_, base_, reg, run_); }
    [[gnu::always_inline]] void out(uint16_t reg, uint8_t value) { linux_host::fast_out(f_, base_, reg, value, run_); }

private:
    linux_host::FastRegs* f_;
    uint16_t base_;
    linux_host::FastRegs::Run run_;  // stays empty without f_
};
