#include "platform/common/caller_filters.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/uart_regs.h"

void CallerFilters::reset(Charset cs, CallerTerm term, bool telnet)
{
    telnet_ = telnet;
    probe_.phase.store(TermProbe::NOT_ASKED, std::memory_order_relaxed);
    to_ = ToCaller(cs, term, &probe_);
    from_ = FromCaller(cs, term == CallerTerm::detect || cs == Charset::detect ? &probe_ : nullptr);
    telnet_in_ = TelnetIn();
    mid_pair_ = false;
    ended_.store(false, std::memory_order_relaxed);
    std::string offer;
    if (telnet)
        telnet_offer(telnet_in_, &offer);
    std::memcpy(replies_, offer.data(), offer.size());
    replies_end_.store(offer.size(), std::memory_order_relaxed);
    replies_at_.store(0, std::memory_order_relaxed);
}

size_t CallerFilters::to_caller(uint8_t b, uint8_t* out)
{
    const size_t n = to_.put(b, out);
    if (!telnet_)
        return n;
    const size_t iacs = size_t(std::count(out, out + n, TELNET_IAC));
    // Doubled in place, from the end, so that nothing is read after it is
    // overwritten.
    for (size_t i = n, at = n + iacs, left = iacs; left && i-- > 0;) {
        // With 41 FF 42, at starts at 4: 42 goes to 3, FF to 2 and 1, and 41 stays put.
        out[--at] = out[i];
        if (out[i] == TELNET_IAC) {
            out[--at] = TELNET_IAC;
            left--;
        }
    }
    return n + iacs;
}

namespace {

bool is_flow(uint8_t b) { return b == XON || b == XOFF; }

// XON and XOFF one after the other leave the driver as the last of them
// alone would, holding or not; each costs it an interrupt of its own, so a
// run of them goes on as its last. Returns the bytes left in place.
size_t last_of_flow_runs(uint8_t* bytes, size_t n)
{
    size_t kept = 0;
    for (size_t i = 0; i < n; i++) {
        if (kept && is_flow(bytes[i]) && is_flow(bytes[kept - 1]))
            kept--;  // the later one stands for both
        bytes[kept++] = bytes[i];
    }
    return kept;
}

}  // namespace

FromLine CallerFilters::from_caller(uint8_t* wire, size_t n, int64_t now, uint8_t* out)
{
    FromLine r;
    r.data = n;
    if (telnet_) {
        std::string answer;
        r.data = telnet_in(telnet_in_, wire, n, wire, &answer);  // never more data than wire: in place
        if (!answer.empty()) {
            const size_t end = replies_end_.load(std::memory_order_relaxed);
            const size_t k = std::min(answer.size(), sizeof replies_ - end);
            std::memcpy(replies_ + end, answer.data(), k);
            replies_end_.store(end + k, std::memory_order_release);
        }
    }
    for (size_t i = 0; i < r.data; i++)
        r.out += from_.put(wire[i], out + r.out, now);
    r.out = last_of_flow_runs(out, r.out);
    if (r.data)
        r.last = wire[r.data - 1];
    return r;
}

size_t CallerFilters::replies(uint8_t* buf, size_t cap)
{
    // Stops reply() without losing anything: the answers wait until sent() sees the second half.
    if (mid_pair_)
        return 0;
    const size_t at = replies_at_.load(std::memory_order_relaxed);
    const size_t k = std::min(cap, replies_end_.load(std::memory_order_acquire) - at);
    std::memcpy(buf, replies_ + at, k);
    return k;
}

void CallerFilters::replied(size_t n)
{
    replies_at_.store(replies_at_.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

void CallerFilters::sent(const uint8_t* wire, size_t n)
{
    if (!telnet_)
        return;
    // Every 0xFF of the door's comes in a pair: an odd count taken leaves
    // the line between the two halves.
    const uint8_t* end = wire + n;
    // FF FF 41 FF leaves mid_pair_ true, and an FF at the start of the next call clears it.
    for (const uint8_t* p = wire; (p = static_cast<const uint8_t*>(std::memchr(p, TELNET_IAC, size_t(end - p))));) {
        mid_pair_ = !mid_pair_;
        if (++p == end)
            break;
    }
}
