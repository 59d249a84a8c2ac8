#include "platform/linux/tx_queue.h"

#include <atomic>
#include <cerrno>
#include <sys/timerfd.h>

#include "platform/linux/mono_clock.h"
#include "platform/linux/wake.h"

namespace linux_host {

void linger_arm(Port& p, int ms) { linger_arm_us(p, int64_t(ms) * 1000); }

void linger_arm_us(Port& p, int64_t us)
{
    const itimerspec t = {{0, 0}, {time_t(us / 1000000), long(us % 1000000) * 1000}};
    timerfd_settime(p.linger, 0, &t, nullptr);
}

bool send_now(Port& p)
{
    if (p.direct_stuck.load(std::memory_order_relaxed) || p.xoff_hold.load(std::memory_order_relaxed) ||
        p.sending.exchange(true, std::memory_order_acquire))
        return false;
    while (p.tx_used() && transmit(p)) {
        // twice where the run wraps round the end of the queue
    }
    p.sending.store(false, std::memory_order_release);
    if (p.filters.replying())
        p.poke();  // answers that came while this flow sent: the thread's to send
    return p.tx_used() == 0;
}

namespace {

// A whole batch is sent by the driver's own flow; when the link is full
// the thread is woken to wait for room, and sends until less than a batch
// waits. The linger of what the flow queues next counts from this batch.
[[gnu::noinline]] void send_batch(Port& p)
{
    const bool all = send_now(p);
    p.batch_sent_us.store(mono_us(), std::memory_order_relaxed);
    if (!all && p.tx_used() >= TX_BATCH && !p.xoff_hold.load(std::memory_order_relaxed) &&
        !p.direct_stuck.exchange(true, std::memory_order_relaxed))
        p.poke();
}

}  // namespace

namespace {

// What a byte queued starts, once it is in (at `head`, the head now
// `next`). Where the link never waits, the driver's flow sends: a whole
// batch at once, a shorter run at its next idle point (tx_queues_flush),
// so that a key's answer wakes no thread; the linger sends a short run
// that no idle point follows. Elsewhere the thread is woken only at the
// count it asked for: the first byte of a run when it sleeps with
// nothing queued.
[[gnu::noinline]] void after_queued(Port& p, size_t head, size_t next, size_t tail)
{
    if (p.direct) {
        if (next - tail >= TX_BATCH) {
            if (!p.direct_stuck.load(std::memory_order_relaxed))
                send_batch(p);
        } else if (head == tail && !p.linger_set.exchange(true, std::memory_order_relaxed)) {
            linger_arm(p, TX_LINGER_MS);
        }
        return;
    }
    // Into an empty queue: the thread may be going to sleep for good (see
    // sleep_until). It does so only a linger after the last send, so the
    // tail seen here is never stale when it matters.
    if (head == tail)
        std::atomic_thread_fence(std::memory_order_seq_cst);
    if (next >= p.poke_at.load(std::memory_order_relaxed) &&
        p.poke_at.exchange(NO_POKE, std::memory_order_relaxed) != NO_POKE)
        p.poke();
}

// A byte that the caller's filters change (or double, or hold back).
[[gnu::noinline]] void tx_filtered(Port& p, size_t head, uint8_t b)
{
    const size_t next = p.tx_ring.put(head, p.filters, b);
    p.tx_head.store(next, std::memory_order_release);
    after_queued(p, head, next, p.tx_tail.load(std::memory_order_relaxed));
}

}  // namespace

// Small enough to go inline where the driver queues its byte: a byte that
// the filters leave as it is goes into the ring, and only a byte that
// starts something (a run, a batch, the thread's wake-up) goes further.
void Port::tx(uint8_t b)
{
    if (hung_up.load(std::memory_order_relaxed))
        return;
    const size_t head = tx_head.load(std::memory_order_relaxed);
    if (!filters.passes()) [[unlikely]] {
        tx_filtered(*this, head, b);
        return;
    }
    tx_ring.buf[head % TX_QUEUE] = b;
    const size_t next = head + 1;
    tx_head.store(next, std::memory_order_release);
    const size_t tail = tx_tail.load(std::memory_order_relaxed);
    // Within a run already started, short of a batch or of the count the
    // thread asked to be woken at: nothing more to do.
    if (head != tail && (direct ? next - tail < TX_BATCH : next < poke_at.load(std::memory_order_relaxed))) [[likely]]
        return;
    after_queued(*this, head, next, tail);
}

namespace {

// The answers owed, before any more of the door's bytes; false while some
// are left. The caller holds `sending`.
bool send_replies(Port& p)
{
    return p.filters.reply([&](const uint8_t* b, size_t n) { return p.link->write(b, n); });
}

}  // namespace

void send_answers(Port& p)
{
    if (!p.filters.replying() || p.sending.exchange(true, std::memory_order_acquire))
        return;
    send_replies(p);
    p.sending.store(false, std::memory_order_release);
}

size_t transmit(Port& p)
{
    if (!send_replies(p))
        return 0;
    const real_hosts::TxRing::Run run = p.tx_ring.waiting(p.tx_head, p.tx_tail);
    const ssize_t w = p.link->write(run.at, run.n);
    if (w > 0) {
        p.filters.sent(run.at, size_t(w));
        real_hosts::TxRing::sent(p.tx_tail, size_t(w));
        if (p.filters.question_unheard())
            p.poke();  // the driver's flow sent it: the thread starts the answer's bound
        return size_t(w);
    }
    if (w < 0 && errno != EAGAIN && errno != EINTR) {
        real_hosts::TxRing::drop(p.tx_head, p.tx_tail);
        hang_up(p);
    }
    return 0;
}

// All that waits, in as few writes as the link takes: the part before the
// ring's end and the part after it. Where the driver's flow found the
// link full, the line stays the thread's until less than a batch waits,
// so that neither flow writes the few bytes the link has just made room
// for: each write is a whole run, or all there is.
void send_waiting(Port& p)
{
    const bool full = p.tx_full();
    if (p.sending.exchange(true, std::memory_order_acquire))
        return;  // the driver is sending
    size_t sent = 0;
    for (int part = 0; part < 2 && p.tx_used(); part++) {
        const size_t offered = p.tx_ring.waiting(p.tx_head, p.tx_tail).n;
        const size_t n = transmit(p);
        sent += n;
        if (n < offered)
            break;  // the link took less than it was offered: it is full
    }
    p.sending.store(false, std::memory_order_release);
    if (sent) {
        if (p.tx_used() < TX_BATCH)
            p.direct_stuck.store(false, std::memory_order_relaxed);
        if (full)
            wake_up();  // THRE is back
    }
}

// A short run's linger is counted from when it began: where the driver's
// flow is streaming, from its last whole batch, so that the run it is
// filling now is not cut short.
void linger_over(Port& p)
{
    const int64_t due = p.batch_sent_us.load(std::memory_order_relaxed) + TX_LINGER_MS * 1000;
    const int64_t left = due - mono_us();
    if (p.direct && p.tx_used() < TX_BATCH && left > 0 && left <= TX_LINGER_MS * 1000) {
        linger_arm_us(p, left);
        return;
    }
    p.linger_set.store(false, std::memory_order_relaxed);
    p.flush = p.tx_used() != 0;
    p.flush_to = p.tx_head.load(std::memory_order_relaxed);
}

void linger_after_stuck(Port& p)
{
    if (!p.direct_stuck.load(std::memory_order_relaxed) && p.tx_used() &&
        !p.linger_set.exchange(true, std::memory_order_relaxed))
        linger_arm(p, TX_LINGER_MS);
}

bool sleep_until(Port& p, size_t count)
{
    const size_t tail = p.tx_tail.load(std::memory_order_relaxed);
    p.poke_at.store(tail + count, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (p.tx_head.load(std::memory_order_relaxed) - tail < count)
        return true;
    p.poke_at.store(NO_POKE, std::memory_order_relaxed);
    return false;
}

}  // namespace linux_host
