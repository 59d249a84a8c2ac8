// The UARTs of COM1-4 and the interrupt controllers on the host: the shared
// hardware model bound to the host's links, with one thread per open link
// that reads the line, delivers the receive interrupt and sends the
// transmit queue.
//
// Lock order: interrupt_lock (cpu_disable) before a port's mutex; the
// thread never holds its port's mutex while it takes interrupt_lock.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "platform/cpu.h"
#include "platform/host/charset.h"
#include "platform/host/link.h"
#include "platform/host/signals.h"
#include "platform/host/terminal.h"
#include "platform/host/uart.h"
#include "platform/host/wake.h"
#include "platform/model/pic.h"
#include "platform/model/uart.h"
#include "platform/ports.h"
#include "platform/uart_regs.h"

namespace host {
namespace {

constexpr int standard_irq[4] = {4, 3, 4, 3};
constexpr size_t RX_FIFO = 16;      // as a 16550's receive FIFO
constexpr size_t TX_QUEUE = 4096;   // the transmitter takes this much before THRE clears
constexpr size_t TX_BATCH = 256;    // handed to the thread in runs of this
constexpr int TX_LINGER_MS = 2;     // or after this long, however few

int64_t mono_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// One COM port: the model's UART, its link, and what lies between them.
// The model's line is this binding: it keeps the transmit queue and adds
// the hang-up to the link's carrier.
struct Port : model::UartLink {
    std::mutex mu;
    std::unique_ptr<Link> link;
    int irq = 4;  // the line the card interrupts on
    std::atomic<bool> tried{false};
    std::string device, refusal;  // the line as the messages name it, and why it is not usable
    int handle_kind = 0;          // a drop file's comm handle, bound before the port is first touched
    int32_t handle = 0;
    int event = -1;  // wakes the thread
    std::atomic<bool> hung_up{false};
    std::atomic<bool> on_stdio{false};  // the caller is on the door's standard input/output
    bool stop = false;
    bool stalled = false;         // the handler took nothing: wait for a register change
    bool thread_idle_tx = true;   // the thread waits for a batch or a flush
    bool flush = false;           // send what is queued, batch or not
    // The transmitter: the driver fills it, the thread empties it into the
    // link without taking the mutex (one producer, one consumer).
    uint8_t tx_buf[TX_QUEUE];
    std::atomic<size_t> tx_head{0}, tx_tail{0};
    ToCaller to_caller;      // what the caller's terminal needs of the door's bytes
    FromCaller from_caller;  // and the door of the caller's
    std::thread thread;
    model::Uart chip{*this, RX_FIFO};  // last: its reset asks the members above

    size_t tx_used() const { return tx_head.load(std::memory_order_acquire) - tx_tail.load(std::memory_order_acquire); }
    void poke();

    void line_changed(const model::LineParams& p) override { link->set_line(p); }
    void modem_out_changed(uint8_t mcr) override { link->set_modem(mcr & UART_MCR_DTR, mcr & UART_MCR_RTS); }
    uint8_t modem_in() override
    {
        const uint8_t lines = link ? link->modem_in() : 0;
        return hung_up ? uint8_t(lines & ~UART_MSR_DCD) : lines;
    }
    bool tx_room() override { return tx_used() + to_caller.max_out() <= TX_QUEUE; }
    bool tx_empty() override { return tx_used() == 0; }
    void tx(uint8_t b) override;
};

Port ports[4];
std::mutex irq_mutex;
std::mutex pic_mutex;  // the controllers' masks, read by every thread
model::Pic pic;
std::atomic<bool> wants_ticks{false};
std::atomic<bool> stdio_hangup{false};  // SIGHUP: the caller on stdio hung up

void Port::poke()
{
    const uint64_t one = 1;
    if (event >= 0 && ::write(event, &one, sizeof one) < 0) {
        // counter full: the thread is awake anyway
    }
}

// The thread hears of a batch's first byte (it then sends within
// TX_LINGER_MS) and of a full batch (it sends at once).
void Port::tx(uint8_t b)
{
    if (hung_up)
        return;
    const size_t used = tx_used();
    const size_t head = tx_head.load(std::memory_order_relaxed);
    uint8_t out[ToCaller::MAX_OUT];
    const size_t n = to_caller.put(b, out);
    for (size_t i = 0; i < n; i++)
        tx_buf[(head + i) % TX_QUEUE] = out[i];
    tx_head.store(head + n, std::memory_order_release);
    wants_ticks = false;
    if (thread_idle_tx && used + n >= TX_BATCH) {
        thread_idle_tx = false;
        poke();
    } else if (thread_idle_tx && used == 0) {
        poke();
    }
}

void thread_main(Port* p);
void close_links();

// The caller holds p.mu; `tried` is set last, once the port is whole.
void open_link(Port& p, int com)
{
    p.irq = standard_irq[com - 1];
    const LinkName name = link_name(com, p.handle_kind, p.handle);
    p.device = link_title(name);
    LinkRefusal why;
    Charset cs;
    CallerTerm term;
    if (!caller_terminal_from_env(&cs, &term, &p.refusal)) {
        p.tried.store(true, std::memory_order_release);
        return;
    }
    p.to_caller = ToCaller(cs, term);
    p.from_caller = FromCaller(cs);
    p.link = link_open(name, &why);
    if (!p.link) {
        p.refusal = why.reason;
        p.tried.store(true, std::memory_order_release);
        return;
    }
    p.on_stdio = term_caller_on_stdio();
    p.chip.reset();
    p.event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    p.tried.store(true, std::memory_order_release);
    static bool registered = false;
    if (!registered) {
        registered = true;
        atexit(close_links);
    }
    wake_fd();
    p.thread = std::thread(thread_main, &p);
}

// Decoded as the card's address lines do: the eight registers above a base.
inline int com_index(uint16_t addr)
{
    switch (addr & ~(UART_REGS - 1)) {
    case COM1_BASE: return 0;
    case COM2_BASE: return 1;
    case COM3_BASE: return 2;
    case COM4_BASE: return 3;
    default: return -1;
    }
}

inline Port* port_for(uint16_t addr, unsigned* reg)
{
    const int i = com_index(addr);
    if (i < 0)
        return nullptr;
    *reg = addr & (UART_REGS - 1);
    Port& p = ports[i];
    if (!p.tried.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> g(p.mu);
        if (!p.tried)
            open_link(p, i + 1);
    }
    return &p;
}

// ---- the thread ----------------------------------------------------------------

bool interrupt_due(Port& p)
{
    if (p.stalled || !p.chip.interrupt_due())
        return false;
    std::lock_guard<std::mutex> g(pic_mutex);
    return pic.line_open(p.irq);
}

// Runs the handler as the interrupt would: with "interrupts disabled".
void raise_interrupt(Port& p, std::unique_lock<std::mutex>& g)
{
    const isr_fn handler = cpu_get_vector(model::Pic::vector_of(p.irq));
    const size_t before = p.chip.rx_count();
    g.unlock();
    if (handler) {
        {
            std::lock_guard<std::mutex> c(pic_mutex);
            pic.acknowledge(p.irq);
        }
        run_handler(handler);
    }
    g.lock();
    if (!handler || p.chip.rx_count() == before)
        p.stalled = true;  // nothing taken: wait for the driver to change something
    wake_up();
}

// The line is gone: what was queued goes with it, so that THRE comes back
// and no byte waits for a taker who has left. Only the thread calls this:
// it is the queue's consumer.
void hang_up(Port& p)
{
    p.tx_tail.store(p.tx_head.load());
    p.hung_up = true;
    wake_up();
}

void receive(Port& p)
{
    uint8_t buf[RX_FIFO];
    const ssize_t n = p.link->read(buf, p.chip.rx_room() - p.from_caller.held());
    if (n > 0) {
        for (ssize_t i = 0; i < n; i++) {
            uint8_t in[FromCaller::MAX_OUT];
            const size_t m = p.from_caller.put(buf[i], in);
            for (size_t j = 0; j < m; j++)
                p.chip.rx_push(in[j]);
        }
        p.stalled = false;
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        hang_up(p);  // EIO: the far side of a pseudo-terminal closed
    }
}

// Runs without the port's mutex: the driver goes on filling the queue.
void transmit(Port& p)
{
    const size_t tail = p.tx_tail.load(std::memory_order_relaxed);
    const size_t used = p.tx_head.load(std::memory_order_acquire) - tail;
    const size_t start = tail % TX_QUEUE;
    const size_t n = std::min(used, TX_QUEUE - start);  // the contiguous part
    const ssize_t w = p.link->write(p.tx_buf + start, n);
    if (w > 0) {
        p.tx_tail.store(tail + size_t(w), std::memory_order_release);
        if (used == TX_QUEUE)
            wake_up();  // THRE is back
    } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        hang_up(p);
    }
}

void thread_main(Port* pp)
{
    Port& p = *pp;
    std::unique_lock<std::mutex> g(p.mu);
    while (!p.stop) {
        if (p.on_stdio && stdio_hangup && !p.hung_up)
            hang_up(p);
        if (interrupt_due(p)) {
            raise_interrupt(p, g);
            continue;
        }
        pollfd fds[2] = {{p.event, POLLIN, 0}, {p.link->fd(), 0, 0}};
        if (!p.hung_up) {
            if (p.chip.rx_room() > p.from_caller.held())
                fds[1].events |= POLLIN;
            // Writes go out in batches: one system call per byte would
            // cost more than the byte.
            const size_t used = p.tx_used();
            if (used == 0)
                p.flush = false;
            if (used >= TX_BATCH || (used && p.flush))
                fds[1].events |= POLLOUT;
        }
        p.thread_idle_tx = !(fds[1].events & POLLOUT);
        // A short batch still goes out on its own, as a UART's would.
        const int timeout = p.thread_idle_tx && p.tx_used() && !p.hung_up ? TX_LINGER_MS : -1;
        g.unlock();
        const int ready = poll(fds, p.hung_up ? 1 : 2, timeout);
        g.lock();
        if (ready == 0)
            p.flush = true;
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
        if ((fds[1].revents & POLLOUT) && p.tx_used()) {
            g.unlock();
            transmit(p);
            g.lock();
        }
    }
}

// At exit: what the driver sent last (the colour reset) still reaches the
// caller within the door's ending (two seconds), or is dropped; the line is
// left as found, DTR up.
void close_links()
{
    const int64_t left = ending_left_ms();
    const int64_t deadline = mono_ms() + (left >= 0 ? left : 2000);
    for (Port& p : ports) {
        if (!p.link)
            continue;
        {
            std::lock_guard<std::mutex> g(p.mu);
            p.stop = true;
            p.poke();
        }
        p.thread.join();
        while (p.tx_used() && !p.hung_up && mono_ms() < deadline) {
            pollfd f = {p.link->fd(), POLLOUT, 0};
            if (poll(&f, 1, 100) > 0)
                transmit(p);
        }
        // The device's own buffer too, but not a caller who takes nothing:
        // a draining close would wait for it without a limit.
        while (!p.hung_up && p.link->queued() && mono_ms() < deadline)
            usleep(10000);
        p.link->give_back();
    }
}

// ---- the registers ---------------------------------------------------------------

uint8_t reg_read(Port& p, unsigned reg)
{
    if (!p.link)
        return PORT_NOTHING;  // no UART answers
    const size_t held = p.chip.rx_count();
    const uint8_t v = p.chip.read(reg);
    if (held + p.from_caller.held() >= RX_FIFO && p.chip.rx_count() < held)
        p.poke();  // room again: the thread may read on
    // A status bit that only time or the far side can change: idle counts
    // real ticks so that the driver's transmit budget is real time.
    if (reg == UART_LSR)
        wants_ticks = !(v & UART_LSR_THRE);
    else if (reg == UART_MSR)
        wants_ticks = !(v & UART_MSR_CTS);
    return v;
}

void reg_write(Port& p, unsigned reg, uint8_t v)
{
    if (!p.link)
        return;
    const uint8_t ier = p.chip.ier(), mcr = p.chip.mcr();
    p.chip.write(reg, v);
    if (p.chip.ier() != ier || p.chip.mcr() != mcr) {
        p.stalled = false;
        p.poke();  // the interrupt may be deliverable now
    }
}

void pic_write(uint16_t addr, uint8_t v)
{
    {
        std::lock_guard<std::mutex> g(pic_mutex);
        pic.write(addr, v);
    }
    for (Port& p : ports) {
        if (!p.link)
            continue;
        std::lock_guard<std::mutex> g(p.mu);
        p.stalled = false;
        p.poke();  // the line may be open now
    }
}

}  // namespace

std::mutex& interrupt_lock() { return irq_mutex; }

void uart_stdio_hung_up()
{
    stdio_hangup = true;
    for (Port& p : ports) {
        if (p.on_stdio)
            p.poke();
    }
}

bool uart_wants_ticks() { return wants_ticks; }

void uart_flush()
{
    for (Port& p : ports) {
        if (!p.link)
            continue;
        std::lock_guard<std::mutex> g(p.mu);
        if (p.tx_used() && !p.flush) {
            p.flush = true;
            p.thread_idle_tx = false;
            p.poke();
        }
    }
}

}  // namespace host

using namespace host;

// ---- the seam ---------------------------------------------------------------------

uint8_t port_in(uint16_t addr)
{
    unsigned reg;
    if (Port* p = port_for(addr, &reg)) {
        std::lock_guard<std::mutex> g(p->mu);
        return reg_read(*p, reg);
    }
    std::lock_guard<std::mutex> g(pic_mutex);
    return pic.decodes(addr) ? pic.read(addr) : PORT_NOTHING;  // nothing there, the CGA's ports included: a VGA
}

void port_out(uint16_t addr, uint8_t value)
{
    unsigned reg;
    if (Port* p = port_for(addr, &reg)) {
        std::lock_guard<std::mutex> g(p->mu);
        reg_write(*p, reg, value);
    } else if (pic.decodes(addr)) {
        pic_write(addr, value);
    }
}

int port_link_open(int com, int irq, PortLinkError* err)
{
    if (com < 1 || com > 4)
        return 0;
    unsigned reg;
    Port* p = port_for(COM_BASES[com - 1], &reg);
    std::lock_guard<std::mutex> g(p->mu);
    if (irq)
        p->irq = irq;
    snprintf(err->device, sizeof err->device, "%s", p->device.c_str());
    snprintf(err->reason, sizeof err->reason, "%s", p->refusal.c_str());
    return p->link ? 1 : 0;
}

void port_link_handle(int com, int kind, int32_t handle)
{
    if (com < 1 || com > 4)
        return;
    Port& p = ports[com - 1];
    std::lock_guard<std::mutex> g(p.mu);
    p.handle_kind = kind;
    p.handle = handle;
}

int port_link_named(int com) { return com >= 1 && com <= 4 && link_name(com, 0, 0).named ? 1 : 0; }
