// The UARTs of COM1-4 and the interrupt controllers on the host: the COM
// ports both real hosts share (platform/pc/com_port.h) bound to the host's
// links, with one thread per open link that reads the line, delivers the
// receive interrupt and sends the transmit queue.
//
// Sections, in this order; keep it:
//   1. the port and its transmitter
//   2. binding a link
//   3. the thread
//   4. the registers under the port's mutex
//   5. the seam: what its fast path (the host's half of platform/ports.h) leaves
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "platform/common/charset_env.h"
#include "platform/host/fast_regs.h"
#include "platform/host/irq_lock.h"
#include "platform/host/link.h"
#include "platform/host/signals.h"
#include "platform/host/terminal.h"
#include "platform/host/uart.h"
#include "platform/host/wake.h"
#include "platform/model/uart.h"
#include "platform/pc/com_port.h"
#include "platform/ports.h"
#include "platform/uart_regs.h"

namespace host {
namespace {

// ---- 1. the port and its transmitter -----------------------------------------------

using pc::RX_FIFO;

// The transmitter takes up to `tx_limit` bytes before THRE clears: on a
// line without modem lines (a pseudo-terminal, a socket) the far side's
// reading paces it and the whole queue rides out its pauses; on a serial
// device, a quarter of a second at the line's speed, so that little is
// still on its way when the driver stops for CTS or the door ends.
constexpr size_t TX_QUEUE = 65536;
constexpr long TX_LIMIT_DIVISOR = 40;  // bit/s to bytes in a quarter second
constexpr size_t TX_BATCH = 4096;   // handed to the link in runs of this
constexpr int TX_LINGER_MS = 2;     // or after this long, however few
constexpr size_t NO_POKE = SIZE_MAX;
// What one read of the line takes: it waits here and goes into the
// receiver's FIFO as the handler empties it, so that a flood costs one
// interrupt for hundreds of bytes, not for every sixteen. A link brings a
// burst at once, and the driver's ring drops what the door has not read:
// the FIFO is filled no faster than the door's slowest key loop (the
// chat, which echoes every key) takes keys: 125 KB a second, RX_BURST at
// once, far above any serial line; the rest of a burst waits in the
// kernel.
constexpr size_t RX_BACKLOG = 8192;
constexpr size_t RX_BURST = 512;
constexpr int64_t RX_BYTES_PER_MS = 125;

int64_t mono_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// One COM port. As the model's line it also keeps the transmit queue;
// as FastRegs, what the fast path answers from (section 5).
struct Port : pc::ComPort<Link>, FastRegs {
    int event = -1;  // wakes the thread
    std::atomic<bool> on_stdio{false};  // the caller is on the door's standard input/output
    bool flush = false;    // send what is queued, batch or not

    std::atomic<bool> cts_off{false};     // as MSR last read
    bool fixed_lines = false;             // the link has no modem lines

    // The transmitter, without the mutex: the driver fills it, and whoever
    // holds `sending` empties it into the link (one producer, one consumer
    // at a time); its counters are FastRegs'. The thread asks to be woken
    // when the queue reaches `poke_at`.
    uint8_t tx_buf[TX_QUEUE];
    std::atomic<size_t> poke_at{NO_POKE};
    // The caller's XOFF stops the transmitter, as an enhanced 16550's
    // does; XON or any other byte starts it again, by the driver's rule.
    std::atomic<bool> held{false};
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
    std::atomic<bool> direct_stuck{false};  // the link was full: the thread's turn
    std::atomic<bool> sending{false};       // in transmit(): one writer at a time
    CallerFilters filters;  // what the caller's terminal and line need of the bytes, both ways
    // The caller's bytes behind the FIFO, under the mutex.
    uint8_t rx_backlog[RX_BACKLOG];
    size_t backlog_head = 0, backlog_tail = 0;
    size_t rx_allowed = RX_BURST;  // what the FIFO may take now
    int64_t rx_earned_us = 0;      // the allowance was last counted then
    model::Uart chip{*this, RX_FIFO};  // last: its reset asks the members above

    void poke();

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

void open_link(Port& p, int com);
pc::ComPorts<Port> ports(open_link, run_handler, wake_up);
IrqLock irq_mutex;
std::atomic<bool> stdio_hangup{false};  // SIGHUP: the caller on stdio hung up

// The port's own thread, which looks again at everything before it sleeps.
thread_local const Port* serving = nullptr;

[[gnu::noinline]] void Port::poke()
{
    if (serving == this)
        return;  // the handler it runs changed something: it is awake already
    const uint64_t one = 1;
    if (event >= 0 && ::write(event, &one, sizeof one) < 0) {
        // counter full: the thread is awake anyway
    }
}

size_t transmit(Port& p);

// The linger timer, due in `ms` (0: not at all).
void linger_arm(Port& p, int ms)
{
    const itimerspec t = {{0, 0}, {0, long(ms) * 1000000}};
    timerfd_settime(p.linger, 0, &t, nullptr);
}

// What the link takes now of the queue, sent by whichever flow calls it;
// false when the caller's XOFF, a full link or another sender leaves the
// rest to the thread.
bool send_now(Port& p)
{
    if (p.direct_stuck.load(std::memory_order_relaxed) || p.held.load(std::memory_order_relaxed) ||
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

// A whole batch is sent by the driver's own flow; when the link is full
// the thread is woken to wait for room.
[[gnu::noinline]] void send_batch(Port& p)
{
    if (!send_now(p) && p.tx_used() >= TX_BATCH && !p.held.load(std::memory_order_relaxed) &&
        !p.direct_stuck.exchange(true, std::memory_order_relaxed))
        p.poke();
}

// Where the link never waits, the driver's flow sends: a whole batch at
// once, a shorter run at its next idle point (uart_flush), so that a key's
// answer wakes no thread. Elsewhere the thread is woken only at the count
// it asked for: the first byte of a run when it sleeps with nothing
// queued.
void Port::tx(uint8_t b)
{
    if (hung_up.load(std::memory_order_relaxed))
        return;
    const size_t head = tx_head.load(std::memory_order_relaxed);
    uint8_t out[CallerFilters::MAX_OUT];
    const size_t n = filters.to_caller(b, out);
    for (size_t i = 0; i < n; i++)
        tx_buf[(head + i) % TX_QUEUE] = out[i];
    tx_head.store(head + n, std::memory_order_release);
    const size_t tail = tx_tail.load(std::memory_order_relaxed);
    if (direct) {
        if (head + n - tail >= TX_BATCH)
            send_batch(*this);
        else if (head == tail && !linger_set.exchange(true, std::memory_order_relaxed))
            linger_arm(*this, TX_LINGER_MS);
        return;
    }
    // Into an empty queue: the thread may be going to sleep for good (see
    // sleep_until). It does so only a linger after the last send, so the
    // tail seen here is never stale when it matters.
    if (head == tail)
        std::atomic_thread_fence(std::memory_order_seq_cst);
    if (head + n >= poke_at.load(std::memory_order_relaxed) &&
        poke_at.exchange(NO_POKE, std::memory_order_relaxed) != NO_POKE)
        poke();
}

// ---- 2. binding a link ---------------------------------------------------------------

void thread_main(Port* p);
void close_links();

// The caller holds p.mu.
void open_link(Port& p, int com)
{
    const LinkName name = link_name(com);
    p.device = link_title(name);
    LinkRefusal why;
    if (!caller_filters_from_env(link_speaks_telnet(name), &p.filters, &p.refusal))
        return;
    p.link = link_open(name, &why);
    if (!p.link) {
        p.refusal = why.reason;
        return;
    }
    p.on_stdio = term_caller_on_stdio();
    p.fixed_lines = !p.link->has_modem_lines();
    p.tx_limit = p.fixed_lines ? TX_QUEUE : TX_BATCH;  // until the driver sets the speed
    p.direct = p.link->write_never_waits();
    p.chip.reset();
    p.line_gone = &p.hung_up;
    p.tx_margin = CallerFilters::MAX_OUT;
    fast_refresh(p, p.chip);
    p.event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (p.direct)
        p.linger = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    fast_ports[COM_BASES[com - 1] / UART_REGS].store(&p, std::memory_order_release);
    wake_fd();
    ports.start(p, thread_main, close_links);
}

// ---- 3. the thread ----------------------------------------------------------------

// The line is gone: what was queued goes with it, so that THRE comes back
// and no byte waits for a taker who has left. The queue is the sender's:
// it is dropped here unless a send is under way, which then finds the
// line gone and drops it itself.
void hang_up(Port& p)
{
    p.hung_up = true;  // the fast path of MSR ends here
    if (!p.sending.exchange(true, std::memory_order_acquire)) {  // else the sender finds the line gone
        p.tx_tail.store(p.tx_head.load());
        p.sending.store(false, std::memory_order_release);
    }
    wake_up();
}

int64_t mono_us()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

size_t backlog_used(const Port& p) { return p.backlog_head - p.backlog_tail; }

// Room for the caller's bytes; the caller holds p.mu.
size_t rx_space(const Port& p) { return RX_BACKLOG - backlog_used(p); }

// The allowance earned since it was last counted, up to a burst; in half
// bursts at least, so that each interrupt still brings many bytes.
void rx_earn(Port& p)
{
    const int64_t now = mono_us();
    const int64_t earned = (now - p.rx_earned_us) * RX_BYTES_PER_MS / 1000;
    if (earned < int64_t(RX_BURST / 2))
        return;
    p.rx_allowed = size_t(std::min<int64_t>(int64_t(RX_BURST), int64_t(p.rx_allowed) + earned));
    p.rx_earned_us = now;
}

// The FIFO takes what waits behind it, in order, as far as the allowance
// goes; the caller holds p.mu.
void rx_top_up(Port& p)
{
    // Until the driver asks for the receive interrupt, the caller's bytes
    // wait here: the driver's set-up empties the receiver, and typeahead
    // from before the door was ready would be lost with it.
    if (p.backlog_head == p.backlog_tail || !p.chip.rx_room() || !(p.chip.ier() & UART_IER_RDI))
        return;
    if (p.rx_allowed == RX_BURST)
        p.rx_earned_us = mono_us();  // a full allowance earns nothing more: count from its first use
    else if (p.rx_allowed == 0)
        rx_earn(p);
    const size_t before = p.backlog_tail;
    while (p.backlog_head != p.backlog_tail && p.chip.rx_room() && p.rx_allowed) {
        p.chip.rx_push(p.rx_backlog[p.backlog_tail++ % RX_BACKLOG]);
        p.rx_allowed--;
    }
    if (p.backlog_tail != before) {
        p.rx_quiet.store(false, std::memory_order_release);  // LSR has DR now
        p.stalled = false;  // new bytes: the handler may take them
    }
}

// Microseconds until the allowance has half a burst again; 0 when the
// FIFO may take a byte now or nothing waits for it.
int64_t rx_wait_us(const Port& p)
{
    if (p.backlog_head == p.backlog_tail || !p.chip.rx_room() || p.rx_allowed)
        return 0;
    const int64_t due = p.rx_earned_us + int64_t(RX_BURST / 2) * 1000 / RX_BYTES_PER_MS;
    return std::max<int64_t>(1, due - mono_us());
}

void rx_in(Port& p, uint8_t b)
{
    if (backlog_used(p) < RX_BACKLOG)
        p.rx_backlog[p.backlog_head++ % RX_BACKLOG] = b;
}

void receive(Port& p)
{
    uint8_t buf[RX_BACKLOG], in[RX_BACKLOG];
    // A sequence still open may give one byte more than it takes.
    const size_t room = std::min(rx_space(p), RX_BACKLOG), held = p.filters.held();
    if (room <= held)
        return;
    const ssize_t n = p.link->read(buf, room - held);
    if (n > 0) {
        const FromLine got = p.filters.from_caller(buf, size_t(n), mono_ms(), in);
        if (!got.data)
            return;  // telnet commands only: nothing for the door
        for (size_t j = 0; j < got.out; j++)
            rx_in(p, in[j]);
        rx_top_up(p);
        p.held.store(got.last == XOFF, std::memory_order_relaxed);  // the last byte decides
        p.rx_quiet.store(false, std::memory_order_release);
        p.stalled = false;
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        hang_up(p);  // EIO: the far side of a pseudo-terminal closed
    }
}

// What time settles among the caller's bytes (a lone UTF-8 lead byte's
// "?", keys held while they might be the answer to the door's question,
// the question's bound) once the receiver has room for it. Returns 0 when
// bytes came of it, else how long until it is due again (-1: never).
int settle(Port& p)
{
    const int64_t now = mono_ms();
    const int64_t due = p.filters.due(now);
    if (due == FromCaller::NEVER)
        return -1;
    if (due > now)
        return int(due - now);
    if (rx_space(p) < p.filters.held())
        return 10;  // the driver is emptying the receiver
    uint8_t in[FromCaller::MAX_OUT];
    const size_t m = p.filters.expire(now, in);
    // Behind what waits already: those bytes came before the ones settled.
    for (size_t j = 0; j < m; j++)
        rx_in(p, in[j]);
    if (m) {
        rx_top_up(p);
        return 0;
    }
    const int64_t next = p.filters.due(now);
    return next == FromCaller::NEVER ? -1 : int(std::max<int64_t>(1, next - now));
}

// The answers the telnet filter owes the far side, before any more of the
// door's bytes; false while some are left. The caller holds `sending`.
bool send_replies(Port& p)
{
    return p.filters.reply([&](const uint8_t* b, size_t n) { return p.link->write(b, n); });
}

// The answers owed, sent by the thread where no other flow is sending.
void answer(Port& p)
{
    if (!p.filters.replying() || p.sending.exchange(true, std::memory_order_acquire))
        return;
    send_replies(p);
    p.sending.store(false, std::memory_order_release);
}

// One write of the queue's contiguous part, without the port's mutex: the
// driver goes on filling the queue. The caller holds `sending`. The bytes
// the link took; 0 when it was full, or gone.
size_t transmit(Port& p)
{
    if (!send_replies(p))
        return 0;
    const size_t tail = p.tx_tail.load(std::memory_order_relaxed);
    const size_t used = p.tx_head.load(std::memory_order_acquire) - tail;
    const size_t start = tail % TX_QUEUE;
    const ssize_t w = p.link->write(p.tx_buf + start, std::min(used, TX_QUEUE - start));
    if (w > 0) {
        p.filters.sent(p.tx_buf + start, size_t(w));
        p.tx_tail.store(tail + size_t(w), std::memory_order_release);
        return size_t(w);
    }
    if (w < 0 && errno != EAGAIN && errno != EINTR) {
        p.tx_tail.store(p.tx_head.load());
        hang_up(p);
    }
    return 0;
}

// The thread's send, when the link has room.
void send_waiting(Port& p)
{
    const bool full = p.tx_full();
    if (p.sending.exchange(true, std::memory_order_acquire))
        return;  // the driver is sending
    const size_t sent = transmit(p);
    p.sending.store(false, std::memory_order_release);
    if (sent) {
        p.direct_stuck.store(false, std::memory_order_relaxed);
        if (full)
            wake_up();  // THRE is back
    }
}

// Asks the driver to poke at `count` queued bytes; false when the queue
// holds that many already, so that the thread must not sleep. With the
// fence in Port::tx, a first byte queued meanwhile is never missed.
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

void thread_main(Port* pp)
{
    Port& p = *pp;
    serving = pp;
    std::unique_lock<std::mutex> g(p.mu);
    int64_t waiting_since = -1;  // the oldest queued byte was first seen then
    size_t waiting_tail = 0;     // and the queue's tail was this
    bool streaming = false;      // the last pass sent a batch: more is likely
    while (!p.stop) {
        if (p.on_stdio && stdio_hangup && !p.hung_up)
            hang_up(p);
        rx_top_up(p);
        if (ports.interrupt_due(p)) {
            ports.raise_interrupt(p, g);
            continue;
        }
        const int settle_ms = p.hung_up ? -1 : settle(p);
        if (settle_ms == 0)
            continue;
        if (!p.hung_up)
            answer(p);
        // Two pipes: input on one, output and its far side's end on the other.
        pollfd fds[4] = {{p.event, POLLIN, 0}, {p.link->fd(), 0, 0}, {p.link->out_fd(), 0, 0}, {p.linger, POLLIN, 0}};
        const bool two = fds[2].fd != fds[1].fd;
        if (!two)
            fds[2].fd = -1;  // left out by ppoll
        pollfd& out = two ? fds[2] : fds[1];
        int timeout = -1;
        if (!p.hung_up) {
            if (rx_space(p) > p.filters.held())
                fds[1].events |= POLLIN;
            if (p.filters.replying() && !p.held)
                out.events |= POLLOUT;  // answers the link had no room for
            // Writes go out in batches: one system call per byte would
            // cost more than the byte. A short run still goes out on its
            // own after the linger, as a UART's would.
            const size_t used = p.tx_used();
            if (used == 0)
                p.flush = false;
            if (p.held) {
                p.poke_at = NO_POKE;  // nothing goes until the caller's XON
            } else if (used >= TX_BATCH || (used && p.flush)) {
                out.events |= POLLOUT;
            } else if (p.direct) {
                // a short run is the driver's flow's to send, at its idle point
            } else if (used || streaming) {
                const int64_t now = mono_ms();
                const size_t tail = p.tx_tail.load(std::memory_order_relaxed);
                if (waiting_since < 0 || tail != waiting_tail) {
                    waiting_since = now;  // the driver sent meanwhile: what waits is newer
                    waiting_tail = tail;
                }
                timeout = int(std::max<int64_t>(0, waiting_since + TX_LINGER_MS - now));
                if (timeout == 0) {
                    p.flush = used != 0;
                    streaming = false;
                    waiting_since = -1;
                    continue;
                }
                if (!sleep_until(p, TX_BATCH))
                    continue;
            } else if (!sleep_until(p, 1)) {
                continue;
            }
        }
        if (settle_ms > 0 && (timeout < 0 || settle_ms < timeout))
            timeout = settle_ms;
        // Or until the FIFO may take the next of the caller's bytes.
        int64_t wait_us = timeout < 0 ? -1 : int64_t(timeout) * 1000;
        const int64_t rx_us = rx_wait_us(p);
        if (rx_us > 0 && (wait_us < 0 || rx_us < wait_us))
            wait_us = rx_us;
        const timespec wait = {time_t(wait_us / 1000000), long(wait_us % 1000000) * 1000};
        g.unlock();
        ppoll(fds, p.hung_up ? 1 : 4, wait_us < 0 ? nullptr : &wait, nullptr);
        g.lock();
        p.poke_at = NO_POKE;
        if (fds[0].revents & POLLIN) {
            uint64_t v;
            if (::read(p.event, &v, sizeof v) < 0) {
            }
        }
        if (p.hung_up)
            continue;
        if (fds[1].revents & POLLIN)
            receive(p);
        else if (fds[1].revents & (POLLHUP | POLLERR))
            hang_up(p);
        if (fds[3].revents & POLLIN) {  // a short run waited out the linger
            uint64_t v;
            if (::read(p.linger, &v, sizeof v) < 0) {
            }
            p.linger_set.store(false, std::memory_order_relaxed);
            p.flush = p.tx_used() != 0;
        }
        if (two && !p.hung_up && (out.revents & (POLLHUP | POLLERR)))
            hang_up(p);  // a broken pipe: the caller's side stopped reading
        if ((out.revents & POLLOUT) && p.tx_used() && !p.held) {
            g.unlock();
            send_waiting(p);
            g.lock();
            streaming = true;
            waiting_since = -1;
        }
    }
}

// At exit: what the driver sent last (the colour reset) still reaches the
// caller within the door's ending (two seconds), or is dropped, and a
// caller's XOFF still holds it (its XON lets it go); the line is left as
// found, DTR up.
void close_links()
{
    const int64_t left = ending_left_ms();
    const int64_t deadline = mono_ms() + (left >= 0 ? left : 2000);
    for (Port& p : ports) {
        if (!p.link)
            continue;
        ports.end_thread(p);
        while (p.tx_used() && !p.hung_up && mono_ms() < deadline) {
            pollfd f = {p.held ? p.link->fd() : p.link->out_fd(), short(p.held ? POLLIN : POLLOUT), 0};
            if (poll(&f, 1, 100) <= 0)
                continue;
            if (f.revents & POLLIN) {
                uint8_t b, in[1 + FromCaller::MAX_OUT];
                if (p.link->read(&b, 1) != 1)
                    break;
                const FromLine got = p.filters.from_caller(&b, 1, mono_ms(), in);
                if (got.data)
                    p.held = got.last == XOFF;
            } else if (f.revents & POLLOUT) {
                transmit(p);  // the thread has ended: no one else sends
            } else {
                break;
            }
        }
        // The device's own buffer too, but not a caller who takes nothing:
        // a draining close would wait for it without a limit.
        while (!p.hung_up && !p.held && p.link->queued() && mono_ms() < deadline)
            usleep(10000);
        p.link->give_back();
    }
}

// ---- 4. the registers ---------------------------------------------------------------

// Out of line: the fast path stays a leaf.
[[gnu::noinline]] uint8_t reg_read(Port& p, unsigned reg)
{
    std::lock_guard<std::mutex> g(p.mu);
    const size_t held = p.filters.held();
    const bool had_room = rx_space(p) > held;
    const uint8_t v = p.chip.read(reg);
    rx_top_up(p);
    if (!had_room && rx_space(p) > held)
        p.poke();  // room again: the thread may read on
    if (reg == UART_MSR)
        p.cts_off.store(!(v & UART_MSR_CTS), std::memory_order_relaxed);
    fast_after_read(p, p.chip, reg, v, p.fixed_lines);
    return v;
}

[[gnu::noinline]] void reg_write(Port& p, unsigned reg, uint8_t v)
{
    std::lock_guard<std::mutex> g(p.mu);
    ports.write(p, reg, v);
    fast_after_write(p, p.chip, reg);
}

}  // namespace

IrqLock& interrupt_lock() { return irq_mutex; }

void uart_drain()
{
    uart_flush();
    const int64_t left = ending_left_ms();
    const int64_t deadline = mono_ms() + (left >= 0 ? left : 2000);
    for (Port& p : ports) {
        if (!p.link)
            continue;
        while (!p.hung_up && !p.held.load(std::memory_order_relaxed) && (p.tx_used() || p.link->queued()) &&
               mono_ms() < deadline)
            usleep(5000);  // the port's thread sends
    }
}

void uart_stdio_hung_up()
{
    stdio_hangup = true;
    for (Port& p : ports) {
        if (p.on_stdio)
            p.poke();
    }
}

// Only time or the far side can end the driver's wait: a full transmitter
// that the caller's XOFF does not hold, or CTS off when MSR was last read
// (the fast path of MSR answers what that read found).
bool uart_wants_ticks()
{
    for (Port& p : ports) {
        if (p.link && ((p.tx_full() && !p.held) || p.cts_off.load(std::memory_order_relaxed)))
            return true;
    }
    return false;
}

std::string uart_line_title()
{
    for (Port& p : ports) {
        if (p.link)
            return p.device;
    }
    return "";
}

bool uart_flush()
{
    bool room = false;
    for (Port& p : ports) {
        if (!p.link || !p.tx_used())
            continue;
        const bool full = p.tx_full();
        const bool sent = p.direct && send_now(p);
        room = room || (full && !p.tx_full());
        if (sent) {
            if (p.linger_set.exchange(false, std::memory_order_relaxed))
                linger_arm(p, 0);
            continue;
        }
        std::lock_guard<std::mutex> g(p.mu);
        if (p.tx_used() && !p.flush) {
            p.flush = true;
            p.poke();
        }
    }
    return room;
}

}  // namespace host

using namespace host;

// ---- 5. the seam ---------------------------------------------------------------------

// The fast path (the host's half of platform/ports.h) answers the driver's
// reads of MCR, MSR and LSR and its writes of MCR and THR for every byte
// while the model's answer cannot differ and the access changes nothing in
// it; what it cannot answer comes here.
std::atomic<FastRegs*> host::fast_ports[FAST_BLOCKS];

// A port's first access, a port without a link, and every other port.
uint8_t host::port_in_slow(uint16_t addr) { return ports.in(addr, reg_read); }

void host::port_out_slow(uint16_t addr, uint8_t value) { ports.out(addr, value, reg_write); }

void host::port_queue(FastRegs& f, uint8_t value) { static_cast<Port&>(f).tx(value); }

int port_link_open(int com, int irq, PortLinkError* err) { return ports.link_open(com, irq, err); }

void port_link_handle(int com, int kind, int32_t handle) { link_name_handle(com, kind, handle); }

int port_link_named(int com) { return com >= 1 && com <= 4 && link_name(com).named ? 1 : 0; }

int port_link_places_rows(int com)
{
    if (com < 1 || com > 4)
        return 0;
    const Port& p = ports.begin()[com - 1];
    return p.link && p.filters.places_rows() ? 1 : 0;
}
