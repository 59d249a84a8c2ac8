// The COM ports on Windows: the ports both real hosts share
// (platform/real_hosts/port_binding.h) bound to the links, with one thread per open
// link that reads the line, delivers the receive interrupt and hands the
// transmit queue to the link.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/idle.h"
#include "platform/model/uart.h"
#include "platform/real_hosts/port_binding.h"
#include "platform/real_hosts/interrupt_pairs.h"
#include "platform/real_hosts/tx_ring.h"
#include "platform/ports.h"
#include "platform/uart_regs.h"
#include "platform/win32/windows_ports.h"
#include "platform/win32/link.h"
#include "platform/win32/wake.h"

namespace win32 {
namespace {

using real_hosts::RX_FIFO;
using real_hosts::TX_QUEUE;
// The transmitter takes this much before THRE clears: on a line without
// modem lines (a socket) the far side's reading paces it and the whole
// queue rides out its pauses; on a COM port, a modem's share.
constexpr size_t TX_MODEM = 4096;

// One COM port. As the model's line it also keeps the transmit queue.
struct Port final : real_hosts::HostPort {
    Port(const real_hosts::PortOps& ops, int com) : HostPort(ops, com) {}

    std::unique_ptr<Link> link;
    HANDLE event = nullptr;  // wakes the thread
    // The transmitter: the driver fills it, the thread empties it into the
    // link without taking the mutex (one producer, one consumer). The
    // thread sends what it finds whenever the link is free, so bytes
    // queued while a write is under way go out together.
    real_hosts::TxRing tx_ring;
    size_t tx_limit = TX_MODEM;  // set as the link is bound
    std::atomic<size_t> tx_head{0}, tx_tail{0};

    // Under the mutex.
    bool bind(int com);
    void modem_out_changed(uint8_t mcr) override { link->set_modem(mcr & UART_MCR_DTR, mcr & UART_MCR_RTS); }

    size_t tx_used() const { return tx_head.load(std::memory_order_acquire) - tx_tail.load(std::memory_order_acquire); }
    void poke()
    {
        if (event)
            SetEvent(event);
    }

    void line_changed(const model::LineParams& p) override { link->set_line(p); }
    // Full when the widest thing one byte can become for the caller's
    // terminal would not fit.
    bool tx_room() override { return tx_used() + filters.max_out() <= tx_limit; }
    bool tx_empty() override { return tx_used() == 0; }
    void tx(uint8_t b) override;
};

std::mutex irq_mutex;

// The handler runs with "interrupts disabled".
void run_handler(isr_fn handler)
{
    std::lock_guard<std::mutex> off(irq_mutex);
    real_hosts::as_handler(handler);
}

extern const real_hosts::PortOps win32_ports;
real_hosts::ComPorts ports(win32_ports);
std::atomic<bool> wants_ticks{false};

// The thread hears of the queue's first byte; later ones it finds.
void Port::tx(uint8_t b)
{
    if (hung_up)
        return;
    const size_t used = tx_used();
    tx_head.store(tx_ring.put(tx_head.load(std::memory_order_relaxed), filters, b), std::memory_order_release);
    wants_ticks = false;
    if (used == 0)
        poke();
}

// ---- the thread ----------------------------------------------------------------

void hang_up(Port& p)
{
    p.hung_up = true;
    wake_up();
}

// True when bytes came.
bool receive(Port& p)
{
    uint8_t buf[RX_FIFO], in[RX_FIFO];
    // A sequence still open may give one byte more than it takes.
    const int n = p.link->read(buf, p.chip->rx_room() - p.filters.undecided());
    if (n > 0) {
        const FromLine got = p.filters.from_caller(buf, size_t(n), int64_t(GetTickCount64()), in);
        p.chip->rx_offer(in, got.out);  // all of it: only the receiver's room was read
        p.heard(got);
        if (got.data)
            p.stalled = false;  // else telnet commands only: nothing for the door
        return true;
    }
    if (n < 0)
        hang_up(p);
    return false;
}

// What time settles among the caller's bytes (a lone UTF-8 lead byte's
// "?", keys held while they might be the answer to the door's question,
// the question's bound) once the receiver has room for it. Returns 0 when
// bytes came of it, else how long until it is due again (INFINITE: never).
DWORD settle(Port& p)
{
    const int64_t now = int64_t(GetTickCount64());
    const int64_t due = p.filters.due(now);
    if (due == FromCaller::NEVER)
        return INFINITE;
    if (due > now)
        return DWORD(due - now);
    if (p.chip->rx_room() < p.filters.undecided())
        return 10;  // the driver is emptying the receiver
    uint8_t in[FromCaller::MAX_OUT];
    const size_t m = p.filters.expire(now, in);
    p.chip->rx_offer(in, m);  // the receiver had the room
    if (m) {
        p.stalled = false;
        return 0;
    }
    const int64_t next = p.filters.due(now);
    return next == FromCaller::NEVER ? INFINITE : DWORD(next > now ? next - now : 1);
}

// Runs without the port's mutex: the driver goes on filling the queue.
// True when the link took bytes. The answers the telnet filter owes go
// first; the door's bytes wait while the caller's XOFF holds them.
bool transmit(Port& p)
{
    bool gone = false, answered = false;
    if (!p.filters.reply([&](const uint8_t* b, size_t n) {
            const int w = p.link->write(b, n);
            gone = w < 0;
            answered = answered || w > 0;
            return w;
        })) {
        if (gone) {
            real_hosts::TxRing::drop(p.tx_head, p.tx_tail);
            hang_up(p);
        }
        return answered;
    }
    if (p.xoff_hold.load(std::memory_order_relaxed)) {
        p.link->sending();  // a write in flight is collected all the same
        return answered;
    }
    const real_hosts::TxRing::Run run = p.tx_ring.waiting(p.tx_head, p.tx_tail);
    if (!run.n)
        return answered;
    const int w = p.link->write(run.at, run.n);
    if (w > 0) {
        p.filters.sent(run.at, size_t(w));
        real_hosts::TxRing::sent(p.tx_tail, size_t(w));
        if (run.used + p.filters.max_out() > p.tx_limit)
            wake_up();  // THRE is back
        return true;
    }
    if (w < 0) {
        real_hosts::TxRing::drop(p.tx_head, p.tx_tail);
        hang_up(p);
    }
    return answered;
}

void thread_main(Port* pp)
{
    Port& p = *pp;
    std::unique_lock<std::mutex> g(p.mu);
    while (!p.stop) {
        if (ports.interrupt_due(p)) {
            ports.raise_interrupt(p, g);
            continue;
        }
        bool moved = false;
        const bool taking = !p.hung_up && p.taking_bytes();  // else the bytes wait in the line
        if (taking && p.chip->rx_room() > p.filters.undecided())
            moved = receive(p);
        if (!p.hung_up && (p.tx_used() || p.link->sending() || p.filters.replying())) {
            g.unlock();
            moved = transmit(p) || moved;
            g.lock();
        }
        if (moved)
            continue;
        const DWORD settle_ms = p.hung_up ? INFINITE : settle(p);
        if (settle_ms == 0)
            continue;
        HANDLE waits[3] = {p.event};
        int n = 1;
        if (!p.hung_up)
            n += p.link->events(waits + 1, taking && p.chip->rx_room() > p.filters.undecided(),
                                (p.tx_used() > 0 && !p.xoff_hold) || p.filters.replying());
        g.unlock();
        WaitForMultipleObjects(DWORD(n), waits, FALSE, settle_ms);
        g.lock();
    }
}

// At exit, while the caller's XOFF holds the queue: the caller's bytes,
// for the one that lets it go; what they would have been for the door
// goes with the door. True when bytes came.
bool hear_at_exit(Port& p)
{
    uint8_t buf[RX_FIFO], in[RX_FIFO + FromCaller::MAX_OUT];
    const int n = p.link->read(buf, sizeof buf);
    if (n < 0)
        hang_up(p);
    if (n <= 0)
        return false;
    p.heard(p.filters.from_caller(buf, size_t(n), int64_t(GetTickCount64()), in));
    return true;
}

// At exit: what the driver sent last (the colour reset) still reaches the
// caller, within two seconds, and a caller's XOFF still holds it (its XON
// lets it go); the line is left as found, DTR up.
void close_links()
{
    for (int i = 0; i < 4; i++) {
        auto* made = static_cast<Port*>(ports.made(i));
        if (!made || !made->link)
            continue;
        Port& p = *made;
        ports.end_thread(p);
        const ULONGLONG deadline = GetTickCount64() + ENDING_MS;
        while (!p.hung_up && p.tx_used() && GetTickCount64() < deadline) {
            const bool stopped = p.xoff_hold.load();
            if (stopped ? hear_at_exit(p) : transmit(p))
                continue;
            HANDLE waits[2];
            const ULONGLONG now = GetTickCount64();
            if (const int n = p.link->events(waits, stopped, !stopped); n && now < deadline)
                WaitForMultipleObjects(DWORD(n), waits, FALSE, DWORD(deadline - now));
        }
        const ULONGLONG now = GetTickCount64();
        p.link->give_back(now < deadline ? int(deadline - now) : 0);
        p.link.reset();
    }
}

// ---- the registers ---------------------------------------------------------------

// After the chip's answer, under the port's mutex.
void after_read(real_hosts::HostPort& hp, unsigned reg, uint8_t v, size_t fifo_before)
{
    Port& p = static_cast<Port&>(hp);
    if (fifo_before + p.filters.undecided() >= RX_FIFO && p.chip->rx_count() < fifo_before)
        p.poke();  // room again: the thread may read on
    // A status bit that only time or the far side can change: idle counts
    // real ticks so that the driver's transmit budget is real time.
    if (reg == UART_LSR)
        wants_ticks = !(v & UART_LSR_THRE);
    else if (reg == UART_MSR)
        wants_ticks = !(v & UART_MSR_CTS);
}

// Under the mutex.
bool Port::bind(int com)
{
    LinkRefusal why;
    link = link_open(link_name(com), &why);
    if (!link) {
        refusal = why.reason;
        return false;
    }
    tx_limit = link->has_modem_lines() ? TX_MODEM : TX_QUEUE;
    chip.emplace(*this, RX_FIFO);
    event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    wake_event();
    return true;  // its thread starts now
}

real_hosts::RecordRoom<Port> records;

// Windows's operations for the shared binding.
const real_hosts::PortOps win32_ports = {
    .make = [](int com) { return records.make(win32_ports, com); },
    .title = [](int com) { return link_title(link_name(com)); },
    .speaks_telnet = [](int com) { return link_speaks_telnet(link_name(com)); },
    .bind = [](real_hosts::HostPort& p, int com) { return static_cast<Port&>(p).bind(com); },
    .serve = [](real_hosts::HostPort& p) { thread_main(&static_cast<Port&>(p)); },
    .poke = real_hosts::HostPortOps<Port>::poke,
    .after_read = after_read,
    .after_write = [](real_hosts::HostPort&, unsigned) {},  // Windows keeps nothing beside the chip
    .link_modem_in = real_hosts::HostPortOps<Port>::link_modem_in,
    .run_handler = run_handler,
    .wake_up = wake_up,
    .close_links = close_links,
};

}  // namespace

std::mutex& interrupt_lock() { return irq_mutex; }

bool tx_queues_want_ticks() { return wants_ticks; }

}  // namespace win32

using namespace win32;

// ---- the seam ---------------------------------------------------------------------

uint8_t port_in(uint16_t addr) { return ports.in(addr); }

void port_out(uint16_t addr, uint8_t value) { ports.out(addr, value); }

int port_link_open(int com, int irq, PortLinkError* err) { return ports.link_open(com, irq, err); }

void port_link_handle(int com, int kind, int32_t handle) { link_name_handle(com, kind, handle); }

int port_link_named(int com) { return com >= 1 && com <= 4 && link_names_callers(link_name(com)) ? 1 : 0; }

// The Windows line sends the door's bytes as they are: a BBS terminal's.
int port_link_places_rows(int com) { return ports.places_rows(com); }
