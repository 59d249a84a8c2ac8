// One COM port on Linux: the shared binding's record (platform/real_hosts/port_binding.h)
// with the host's link, its transmit queue (platform/linux/tx_queue.cpp), the
// memory of its register fast answers (FastRegs) and the caller's bytes
// behind the receiver's FIFO. The binding and its thread are
// platform/linux/linux_ports.cpp.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/linux/link.h"
#include "platform/linux/rx_backlog.h"
#include "platform/real_hosts/port_binding.h"
#include "platform/real_hosts/tx_ring.h"
#include "platform/ports.h"
#include "platform/uart_regs.h"

namespace linux_host {

using real_hosts::RX_FIFO;
using real_hosts::TX_QUEUE;

// The transmitter takes up to `tx_limit` bytes before THRE clears: on a
// line without modem lines (a pseudo-terminal, a socket) the far side's
// reading paces it and the whole queue rides out its pauses; on a serial
// device, a quarter of a second at the line's speed, so that little is
// still on its way when the driver stops for CTS or the door ends.
constexpr long TX_LIMIT_DIVISOR = 40;  // bit/s to bytes in a quarter second
constexpr size_t TX_BATCH = 8192;   // handed to the link in runs of this
constexpr int TX_LINGER_MS = 2;     // or after this long, however few
constexpr size_t NO_POKE = SIZE_MAX;

// As the model's line it also keeps the transmit queue; as FastRegs,
// what the fast path answers from.
struct Port final : real_hosts::HostPort, FastRegs {
    Port(const real_hosts::PortOps& ops, int com) : HostPort(ops, com) {}

    std::unique_ptr<Link> link;
    int event = -1;  // wakes the thread
    std::atomic<bool> on_stdio{false};  // the caller is on the door's standard input/output
    // Send what is queued, batch or not: up to flush_to, the head when it
    // was asked for, so that a flow still writing does not turn every
    // later byte into a write of its own.
    bool flush = false;
    size_t flush_to = 0;

    std::atomic<bool> cts_off{false};     // as MSR last read
    bool fixed_lines = false;             // the link has no modem lines

    // The transmitter, without the mutex: the driver fills it, and whoever
    // holds `sending` empties it into the link (one producer, one consumer
    // at a time); its counters are FastRegs'. The thread asks to be woken
    // when the queue reaches `poke_at`.
    std::atomic<size_t> poke_at{NO_POKE};
    // A whole batch is sent by the driver's own flow when the link takes
    // it without waiting, so that no thread need be woken for it; when the
    // link is full, the thread waits for room instead.
    bool direct = false;                    // the link's descriptor never blocks
    // On such a link a short run that no idle point follows still goes
    // out after the linger: the driver's flow sets this timer at the run's
    // first byte and clears it when it sends the run itself; the thread
    // sends what it finds when the timer runs out.
    int linger = -1;
    std::atomic<bool> linger_set{false};
    std::atomic<int64_t> batch_sent_us{0};  // the driver's flow last sent a whole batch then
    std::atomic<bool> direct_stuck{false};  // the link was full: the thread's turn
    std::atomic<bool> sending{false};       // in transmit(): one writer at a time
    // The caller's bytes behind the FIFO (rx_backlog, last; platform/linux/rx_backlog.h), under the mutex.
    size_t backlog_head = 0, backlog_tail = 0;
    size_t rx_allowed = RX_BURST;  // what may be read from the line now
    int64_t rx_earned_us = 0;      // the allowance was last counted then
    size_t rx_handed = 0;          // into the FIFO since the main flow's last idle wait
    uint32_t rx_idles = 0;         // the main flow's idle waits when rx_handed was last reset
    std::atomic<bool> rx_gated{false};  // the FIFO waits for the main flow's next idle wait

    // The two buffers last, so that the record's start-up writes share its
    // first pages: a buffer's pages are written only as it is used.
    real_hosts::TxRing tx_ring;
    uint8_t rx_backlog[RX_BACKLOG];

    // Wakes the port's thread (PortOps::poke).
    void poke();

    void modem_out_changed(uint8_t mcr) override { link->set_modem(mcr & UART_MCR_DTR, mcr & UART_MCR_RTS); }
    void line_changed(const model::LineParams& p) override
    {
        link->set_line(p);
        if (!fixed_lines && p.bps)
            tx_limit = std::clamp<size_t>(size_t(p.bps / TX_LIMIT_DIVISOR), RX_FIFO, TX_QUEUE);
    }
    // Full when the widest thing one byte can become for the caller's
    // terminal would not fit.
    bool tx_full() const { return tx_used() + filters.max_out() > tx_limit.load(std::memory_order_relaxed); }
    bool tx_room() override { return !tx_full(); }
    bool tx_empty() override { return tx_used() == 0; }
    void tx(uint8_t b) override;
};

// The line is gone: what was queued goes with it, so that THRE comes back
// and no byte waits for a taker who has left.
void hang_up(Port& p);

}  // namespace linux_host
