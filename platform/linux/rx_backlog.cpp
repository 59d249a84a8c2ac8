// The caller's bytes behind the receiver's FIFO on Linux, and the pace at
// which the line is read (platform/linux/rx_backlog.h).
#include "platform/linux/rx_backlog.h"

#include <algorithm>
#include <atomic>

#include "platform/linux/port_record.h"
#include "platform/linux/mono_clock.h"

namespace linux_host {
namespace {

// The main flow's idle waits so far: each lets the receiver hand over
// RX_UNREAD more.
std::atomic<uint32_t> door_idles{0};

size_t backlog_used(const Port& p) { return p.backlog_head - p.backlog_tail; }

// What may be read from the line now: the allowance, topped up with what
// has been earned since it was last counted, up to a burst; in half bursts
// at least, so that each read still brings many bytes. The caller holds
// p.mu.
size_t rx_allowance(Port& p)
{
    const int64_t now = mono_us();
    if (p.rx_allowed == RX_BURST) {
        p.rx_earned_us = now;  // a full allowance earns nothing more: count from its first use
        return RX_BURST;
    }
    const int64_t earned = (now - p.rx_earned_us) * RX_BYTES_PER_MS / 1000;
    if (earned >= int64_t(RX_BURST / 2)) {
        p.rx_allowed = size_t(std::min<int64_t>(int64_t(RX_BURST), int64_t(p.rx_allowed) + earned));
        p.rx_earned_us = now;
    }
    return p.rx_allowed;
}

}  // namespace

size_t rx_space(const Port& p) { return RX_BACKLOG - backlog_used(p); }

size_t rx_readable(Port& p, bool gone)
{
    const size_t room = rx_space(p), undecided = p.filters.undecided();
    if (room <= undecided)
        return 0;
    return gone ? room - undecided : std::min(room - undecided, rx_allowance(p));
}

void rx_spent(Port& p, size_t n) { p.rx_allowed -= std::min(p.rx_allowed, n); }

int64_t rx_wait_us(const Port& p)
{
    if (p.rx_allowed)
        return 0;
    const int64_t due = p.rx_earned_us + int64_t(RX_BURST / 2) * 1000 / RX_BYTES_PER_MS;
    return std::max<int64_t>(1, due - mono_us());
}

void rx_in(Port& p, uint8_t b)
{
    if (backlog_used(p) < RX_BACKLOG)
        p.rx_backlog[p.backlog_head++ % RX_BACKLOG] = b;
}

void rx_top_up(Port& p)
{
    if (p.backlog_head == p.backlog_tail || !p.chip->rx_room() || !p.taking_bytes())
        return;
    const size_t before = p.backlog_tail;
    for (;;) {
        const uint32_t idles = door_idles.load();
        if (idles != p.rx_idles) {
            p.rx_idles = idles;
            p.rx_handed = 0;
        }
        // In runs the ring holds in one piece, each as far as the
        // receiver takes it.
        while (p.backlog_head != p.backlog_tail && p.rx_handed < RX_UNREAD) {
            const size_t at = p.backlog_tail % RX_BACKLOG;
            const size_t run = std::min({backlog_used(p), RX_BACKLOG - at, RX_UNREAD - p.rx_handed});
            const size_t took = p.chip->rx_offer(p.rx_backlog + at, run);
            p.backlog_tail += took;
            p.rx_handed += took;
            if (took < run)
                break;  // the FIFO is full
        }
        const bool gated = p.rx_handed == RX_UNREAD && p.backlog_head != p.backlog_tail && p.chip->rx_room();
        // The main flow's next idle wait pokes a gated thread; one that came
        // meanwhile, before the gate was seen, is taken here.
        p.rx_gated.store(gated);
        if (!gated || door_idles.load() == idles)
            break;
    }
    if (p.backlog_tail != before) {
        p.rx_quiet.store(false, std::memory_order_release);  // LSR has DR now
        p.stalled = false;  // new bytes: the handler may take them
    }
}

void rx_door_idle() { door_idles.fetch_add(1); }

}  // namespace linux_host
