// The transmit ring of a real host's port: the door's bytes, as the
// caller's terminal needs them, between the driver, which puts them in,
// and the sender, which hands the link runs of them. The indices count
// bytes since the start (the ring is a power of two) and are the port's
// to keep, one producer and one consumer at a time.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/common/caller_filters.h"

namespace real_hosts {

constexpr size_t TX_QUEUE = 65536;
static_assert((TX_QUEUE & (TX_QUEUE - 1)) == 0, "the indices wrap with the ring");

struct TxRing {
    uint8_t buf[TX_QUEUE];

    // `b`, as `to` makes it for the caller, in at `head`: the head after it.
    // Inline: the driver's every byte comes this way.
    size_t put(size_t head, CallerFilters& to, uint8_t b)
    {
        if (to.passes()) [[likely]] {
            buf[head % TX_QUEUE] = b;
            return head + 1;
        }
        uint8_t out[CallerFilters::MAX_OUT];
        const size_t n = to.to_caller(b, out);
        for (size_t i = 0; i < n; i++)
            buf[(head + i) % TX_QUEUE] = out[i];
        return head + n;
    }
    // What waits between the sender's `tail` and the driver's `head`: the
    // part that runs on without wrapping, and all of it.
    struct Run {
        const uint8_t* at;
        size_t n, used;
    };
    Run waiting(const std::atomic<size_t>& head, const std::atomic<size_t>& tail) const
    {
        const size_t from = tail.load(std::memory_order_relaxed);
        const size_t used = head.load(std::memory_order_acquire) - from;
        const size_t start = from % TX_QUEUE;
        return {buf + start, used < TX_QUEUE - start ? used : TX_QUEUE - start, used};
    }
    // The sender's: `n` of them went out.
    static void sent(std::atomic<size_t>& tail, size_t n)
    {
        tail.store(tail.load(std::memory_order_relaxed) + n, std::memory_order_release);
    }
    // The line is gone: what was queued goes with it.
    static void drop(const std::atomic<size_t>& head, std::atomic<size_t>& tail) { tail.store(head.load()); }
};

}  // namespace real_hosts
