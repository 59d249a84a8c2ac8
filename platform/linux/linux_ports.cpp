// The COM ports on Linux: the ports both real hosts share
// (platform/real_hosts/port_binding.h) bound to the host's links, with one thread per
// open link that reads the line, delivers the receive interrupt and sends
// the transmit queue (platform/linux/tx_queue.cpp); the registers' fast
// answers are platform/linux/fast_regs.h's.
//
// Sections, in this order; keep it:
//   1. the ports
//   2. binding a link
//   3. the thread
//   4. the registers under the port's mutex
//   5. the seam: what its fast path (the host's half of platform/ports.h) leaves
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include "platform/linux/port_record.h"
#include "platform/linux/linux_ports.h"
#include "platform/linux/fast_regs.h"
#include "platform/linux/irq_lock.h"
#include "platform/linux/mono_clock.h"
#include "platform/linux/rx_backlog.h"
#include "platform/linux/signals.h"
#include "platform/linux/small_threads.h"
#include "platform/linux/terminal.h"
#include "platform/linux/tx_queue.h"
#include "platform/linux/wake.h"
#include "platform/idle.h"
#include "platform/ports.h"
#include "platform/uart_regs.h"

namespace linux_host {
namespace {

// ---- 1. the ports -------------------------------------------------------------------

extern const real_hosts::PortOps linux_ports;
real_hosts::ComPorts ports(linux_ports);
IrqLock irq_mutex;
std::atomic<bool> stdio_hangup{false};  // SIGHUP: the caller on stdio hung up

// The port's own thread, which looks again at everything before it sleeps.
thread_local const Port* serving = nullptr;

// ---- 2. binding a link ---------------------------------------------------------------

// What the transmitters hold at the end has until the ending's bound, or
// the whole of it when the ending has not begun.
int64_t ending_deadline_ms()
{
    const int64_t left = ending_left_ms();
    return mono_ms() + (left >= 0 ? left : ENDING_MS);
}

// The records made so far, each as Linux's own, in COM order. Only
// loads: a signal handler may walk them.
class MadePorts {
public:
    MadePorts()
    {
        for (int i = 0; i < 4; i++) {
            if (real_hosts::HostPort* p = ports.made(i))
                at_[n_++] = static_cast<Port*>(p);
        }
    }
    struct It {
        Port* const* at;
        Port& operator*() const { return **at; }
        It& operator++() { ++at; return *this; }
        bool operator!=(const It& o) const { return at != o.at; }
    };
    It begin() const { return {at_}; }
    It end() const { return {at_ + n_}; }

private:
    Port* at_[4] = {};
    int n_ = 0;
};

// The caller holds p.mu.
bool open_link(Port& p, int com)
{
    LinkRefusal why;
    p.link = link_open(link_name(com), &why);
    if (!p.link) {
        p.refusal = why.reason;
        return false;
    }
    p.on_stdio = term_caller_on_stdio();
    p.fixed_lines = !p.link->has_modem_lines();
    p.tx_limit = p.fixed_lines ? TX_QUEUE : TX_BATCH;  // until the driver sets the speed
    p.direct = p.link->write_never_waits();
    p.chip.emplace(p, RX_FIFO);
    p.line_gone = &p.hung_up;
    p.tx_margin = CallerFilters::MAX_OUT;
    fast_refresh(p, *p.chip);
    p.event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (p.direct)
        p.linger = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    fast_ports[COM_BASES[com - 1] / UART_REGS].store(&p, std::memory_order_release);
    wake_fd();
    small_threads();
    return true;  // its thread starts now
}

// ---- 3. the thread ----------------------------------------------------------------

}  // namespace

// The queue is the sender's:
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

namespace {

// `gone`: the far side has closed, and what it sent before is still to be
// read; the allowance no longer holds it back, since nothing more can come.
void receive(Port& p, bool gone = false)
{
    uint8_t buf[RX_BACKLOG], in[RX_BACKLOG];
    const size_t can = rx_readable(p, gone);
    if (!can) {
        if (gone)
            hang_up(p);  // the door is not reading: what is left goes with the line
        return;
    }
    const ssize_t n = p.link->read(buf, can);
    if (n > 0) {
        rx_spent(p, size_t(n));
        const FromLine got = p.filters.from_caller(buf, size_t(n), mono_ms(), in);
        if (!got.data)
            return;  // telnet commands only: nothing for the door
        for (size_t j = 0; j < got.out; j++)
            rx_in(p, in[j]);
        rx_top_up(p);
        p.heard(got);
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
    if (rx_space(p) < p.filters.undecided())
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
            send_answers(p);
        // Two pipes: input on one, output and its far side's end on the other.
        pollfd fds[4] = {{p.event, POLLIN, 0}, {p.link->fd(), 0, 0}, {p.link->out_fd(), 0, 0}, {p.linger, POLLIN, 0}};
        const bool two = fds[2].fd != fds[1].fd;
        if (!two)
            fds[2].fd = -1;  // left out by ppoll
        pollfd& out = two ? fds[2] : fds[1];
        int timeout = -1;
        if (!p.hung_up) {
            if (rx_readable(p))
                fds[1].events |= POLLIN;
            if (p.filters.replying() && !p.xoff_hold)
                out.events |= POLLOUT;  // answers the link had no room for
            // Writes go out in batches: one system call per byte would
            // cost more than the byte. A short run still goes out on its
            // own after the linger, as a UART's would.
            const size_t used = p.tx_used();
            if (used == 0 || int64_t(p.tx_tail.load(std::memory_order_relaxed) - p.flush_to) >= 0)
                p.flush = false;
            if (p.xoff_hold) {
                p.poke_at = NO_POKE;  // nothing goes until the caller's XON
            } else if ((used && p.flush) || (p.direct ? p.direct_stuck && used : used >= TX_BATCH)) {
                out.events |= POLLOUT;  // on a link that never waits, only what the driver's flow could not send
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
                    p.flush_to = p.tx_head.load(std::memory_order_relaxed);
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
        // Or until the allowance lets the next of the caller's bytes in.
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
            receive(p, true);  // the bytes before the end first; the end of them is the hang-up
        if (fds[3].revents & POLLIN) {  // a short run waited out the linger
            uint64_t v;
            if (::read(p.linger, &v, sizeof v) < 0) {
            }
            linger_over(p);
        }
        if (two && !p.hung_up && (out.revents & (POLLHUP | POLLERR)))
            hang_up(p);  // a broken pipe: the caller's side stopped reading
        if ((out.revents & POLLOUT) && p.tx_used() && !p.xoff_hold) {
            g.unlock();
            send_waiting(p);
            g.lock();
            if (p.direct)
                linger_after_stuck(p);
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
    const int64_t deadline = ending_deadline_ms();
    for (Port& p : MadePorts()) {
        if (!p.link)
            continue;
        ports.end_thread(p);
        while (p.tx_used() && !p.hung_up && mono_ms() < deadline) {
            pollfd f = {p.xoff_hold ? p.link->fd() : p.link->out_fd(), short(p.xoff_hold ? POLLIN : POLLOUT), 0};
            if (poll(&f, 1, 100) <= 0)
                continue;
            if (f.revents & POLLIN) {
                uint8_t b, in[1 + FromCaller::MAX_OUT];
                if (p.link->read(&b, 1) != 1)
                    break;
                const FromLine got = p.filters.from_caller(&b, 1, mono_ms(), in);
                p.heard(got);
            } else if (f.revents & POLLOUT) {
                transmit(p);  // the thread has ended: no one else sends
            } else {
                break;
            }
        }
        // The device's own buffer too, but not a caller who takes nothing:
        // a draining close would wait for it without a limit.
        while (!p.hung_up && !p.xoff_hold && p.link->queued() && mono_ms() < deadline)
            usleep(10000);
        p.link->give_back();
    }
}

// ---- 4. the registers ---------------------------------------------------------------

// After the chip's answer, under the port's mutex: the FIFO taken from is
// topped up from the backlog, and the fast answers follow the model.
void after_read(real_hosts::HostPort& hp, unsigned reg, uint8_t v, size_t)
{
    Port& p = static_cast<Port&>(hp);
    const size_t undecided = p.filters.undecided();
    const bool had_room = rx_space(p) > undecided;
    rx_top_up(p);
    if (!had_room && rx_space(p) > undecided)
        p.poke();  // room again: the thread may read on
    if (reg == UART_MSR)
        p.cts_off.store(!(v & UART_MSR_CTS), std::memory_order_relaxed);
    fast_after_read(p, *p.chip, reg, v, p.fixed_lines);
}

void after_write(real_hosts::HostPort& hp, unsigned reg)
{
    Port& p = static_cast<Port&>(hp);
    fast_after_write(p, *p.chip, reg);
}

}  // namespace

[[gnu::noinline]] void Port::poke()
{
    if (serving == this)
        return;  // the handler it runs changed something: it is awake already
    const uint64_t one = 1;
    if (event >= 0 && ::write(event, &one, sizeof one) < 0) {
        // counter full: the thread is awake anyway
    }
}

namespace {

real_hosts::RecordRoom<Port> records;

// Linux's operations for the shared binding.
const real_hosts::PortOps linux_ports = {
    .make = [](int com) { return records.make(linux_ports, com); },
    .title = [](int com) { return link_title(link_name(com)); },
    .speaks_telnet = [](int com) { return link_speaks_telnet(link_name(com)); },
    .bind = [](real_hosts::HostPort& p, int com) { return open_link(static_cast<Port&>(p), com); },
    .serve = [](real_hosts::HostPort& p) { thread_main(&static_cast<Port&>(p)); },
    .poke = real_hosts::HostPortOps<Port>::poke,
    .after_read = after_read,
    .after_write = after_write,
    .link_modem_in = real_hosts::HostPortOps<Port>::link_modem_in,
    .run_handler = run_handler,
    .wake_up = wake_up,
    .close_links = close_links,
};

}  // namespace

IrqLock& interrupt_lock() { return irq_mutex; }

void tx_queues_drain()
{
    tx_queues_flush();
    const int64_t deadline = ending_deadline_ms();
    for (Port& p : MadePorts()) {
        if (!p.link)
            continue;
        while (!p.hung_up && !p.xoff_hold.load(std::memory_order_relaxed) && (p.tx_used() || p.link->queued()) &&
               mono_ms() < deadline)
            usleep(5000);  // the port's thread sends
    }
}

void uart_door_idle()
{
    rx_door_idle();
    for (Port& p : MadePorts()) {
        if (p.rx_gated.load())
            p.poke();
    }
}

void uart_stdio_hung_up()
{
    stdio_hangup = true;
    for (Port& p : MadePorts()) {
        if (p.on_stdio)
            p.poke();
    }
}

// Only time or the far side can end the driver's wait: a full transmitter
// that the caller's XOFF does not hold, or CTS off when MSR was last read
// (the fast path of MSR answers what that read found).
bool tx_queues_want_ticks()
{
    for (Port& p : MadePorts()) {
        if (p.link && ((p.tx_full() && !p.xoff_hold) || p.cts_off.load(std::memory_order_relaxed)))
            return true;
    }
    return false;
}

std::string uart_line_title()
{
    for (Port& p : MadePorts()) {
        if (p.link)
            return p.device;
    }
    return "";
}

bool tx_queues_flush()
{
    bool room = false;
    for (Port& p : MadePorts()) {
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
            p.flush_to = p.tx_head.load(std::memory_order_relaxed);
            p.poke();
        }
    }
    return room;
}

}  // namespace linux_host

using namespace linux_host;

// ---- 5. the seam ---------------------------------------------------------------------

// The fast path (the host's half of platform/ports.h) answers the driver's
// reads of MCR, MSR and LSR and its writes of MCR and THR for every byte
// while the model's answer cannot differ and the access changes nothing in
// it; what it cannot answer comes here.
std::atomic<FastRegs*> linux_host::fast_ports[FAST_BLOCKS];

// A port's first access, a port without a link, and every other port.
uint8_t linux_host::port_in_slow(uint16_t addr) { return ports.in(addr); }

void linux_host::port_out_slow(uint16_t addr, uint8_t value) { ports.out(addr, value); }

void linux_host::port_queue(FastRegs& f, uint8_t value) { static_cast<Port&>(f).tx(value); }

int port_link_open(int com, int irq, PortLinkError* err) { return ports.link_open(com, irq, err); }

void port_link_handle(int com, int kind, int32_t handle) { link_name_handle(com, kind, handle); }

int port_link_named(int com) { return com >= 1 && com <= 4 && link_names_callers(link_name(com)) ? 1 : 0; }

int port_link_places_rows(int com) { return ports.places_rows(com); }
