// The COM ports on Windows: the shared hardware model bound to the links,
// with one thread per open link that reads the line, delivers the receive
// interrupt and hands the transmit queue to the link.
//
// Lock order: interrupt_lock (cpu_disable) before a port's mutex; the
// thread never holds its port's mutex while it takes interrupt_lock.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/cpu.h"
#include "platform/model/pic.h"
#include "platform/model/uart.h"
#include "platform/ports.h"
#include "platform/uart_regs.h"
#include "platform/win32/link.h"
#include "platform/win32/uart.h"
#include "platform/win32/wake.h"

namespace win32 {
namespace {

constexpr int standard_irq[4] = {4, 3, 4, 3};
constexpr size_t RX_FIFO = 16;      // as a 16550's receive FIFO
constexpr size_t TX_QUEUE = 4096;   // the transmitter takes this much before THRE clears
constexpr int GIVE_BACK_MS = 2000;  // at exit, for what is still queued

// One COM port: the model's UART, its link, and what lies between them.
// The model's line is this binding: it keeps the transmit queue and adds
// the hang-up to the link's carrier.
struct Port : model::UartLink {
    std::mutex mu;
    std::unique_ptr<Link> link;
    int irq = 4;  // the line the card interrupts on
    std::atomic<bool> tried{false};
    std::string device, refusal;  // the line as the messages name it, and why it is not usable
    HANDLE event = nullptr;  // wakes the thread
    std::atomic<bool> hung_up{false};
    bool stop = false;
    bool stalled = false;  // the handler took nothing: wait for a register change
    // The transmitter: the driver fills it, the thread empties it into the
    // link without taking the mutex (one producer, one consumer). The
    // thread sends what it finds whenever the link is free, so bytes
    // queued while a write is under way go out together.
    uint8_t tx_buf[TX_QUEUE];
    std::atomic<size_t> tx_head{0}, tx_tail{0};
    std::thread thread;
    model::Uart chip{*this, RX_FIFO};  // last: its reset asks the members above

    size_t tx_used() const { return tx_head.load(std::memory_order_acquire) - tx_tail.load(std::memory_order_acquire); }
    void poke() const
    {
        if (event)
            SetEvent(event);
    }

    void line_changed(const model::LineParams& p) override { link->set_line(p); }
    void modem_out_changed(uint8_t mcr) override { link->set_modem(mcr & UART_MCR_DTR, mcr & UART_MCR_RTS); }
    uint8_t modem_in() override
    {
        const uint8_t lines = link ? link->modem_in() : 0;
        return hung_up ? uint8_t(lines & ~UART_MSR_DCD) : lines;
    }
    bool tx_room() override { return tx_used() < TX_QUEUE; }
    bool tx_empty() override { return tx_used() == 0; }
    void tx(uint8_t b) override;
};

Port ports[4];
std::mutex irq_mutex;
std::mutex pic_mutex;  // the controllers' masks, read by every thread
model::Pic pic;
std::atomic<bool> wants_ticks{false};

// The thread hears of the queue's first byte; later ones it finds.
void Port::tx(uint8_t b)
{
    if (hung_up)
        return;
    const size_t used = tx_used();
    const size_t head = tx_head.load(std::memory_order_relaxed);
    tx_buf[head % TX_QUEUE] = b;
    tx_head.store(head + 1, std::memory_order_release);
    wants_ticks = false;
    if (used == 0)
        poke();
}

void thread_main(Port* p);
void close_links();

// The caller holds p.mu; `tried` is set last, once the port is whole.
void open_link(Port& p, int com)
{
    p.irq = standard_irq[com - 1];
    const LinkName name = link_name(com);
    p.device = link_title(name);
    LinkRefusal why;
    p.link = link_open(name, &why);
    if (!p.link) {
        p.refusal = why.reason;
        p.tried.store(true, std::memory_order_release);
        return;
    }
    p.chip.reset();
    p.event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    p.tried.store(true, std::memory_order_release);
    static bool registered = false;
    if (!registered) {
        registered = true;
        atexit(close_links);
    }
    wake_event();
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
        std::lock_guard<std::mutex> off(irq_mutex);
        {
            std::lock_guard<std::mutex> c(pic_mutex);
            pic.acknowledge(p.irq);
        }
        handler();
    }
    g.lock();
    if (!handler || p.chip.rx_count() == before)
        p.stalled = true;  // nothing taken: wait for the driver to change something
    wake_up();
}

void hang_up(Port& p)
{
    p.hung_up = true;
    wake_up();
}

// True when bytes came.
bool receive(Port& p)
{
    uint8_t buf[RX_FIFO];
    const int n = p.link->read(buf, p.chip.rx_room());
    if (n > 0) {
        for (int i = 0; i < n; i++)
            p.chip.rx_push(buf[i]);
        p.stalled = false;
        return true;
    }
    if (n < 0)
        hang_up(p);
    return false;
}

// Runs without the port's mutex: the driver goes on filling the queue.
// True when the link took bytes.
bool transmit(Port& p)
{
    const size_t tail = p.tx_tail.load(std::memory_order_relaxed);
    const size_t used = p.tx_head.load(std::memory_order_acquire) - tail;
    const size_t start = tail % TX_QUEUE;
    const size_t n = used < TX_QUEUE - start ? used : TX_QUEUE - start;  // the contiguous part
    const int w = p.link->write(p.tx_buf + start, n);
    if (w > 0) {
        p.tx_tail.store(tail + size_t(w), std::memory_order_release);
        if (used == TX_QUEUE)
            wake_up();  // THRE is back
        return true;
    }
    if (w < 0) {
        p.tx_tail.store(p.tx_head.load());  // the line is gone: what was queued goes with it
        hang_up(p);
    }
    return false;
}

void thread_main(Port* pp)
{
    Port& p = *pp;
    std::unique_lock<std::mutex> g(p.mu);
    while (!p.stop) {
        if (interrupt_due(p)) {
            raise_interrupt(p, g);
            continue;
        }
        bool moved = false;
        if (!p.hung_up && p.chip.rx_room())
            moved = receive(p);
        if (!p.hung_up && (p.tx_used() || p.link->sending())) {
            g.unlock();
            moved = transmit(p) || moved;
            g.lock();
        }
        if (moved)
            continue;
        HANDLE waits[3] = {p.event};
        int n = 1;
        if (!p.hung_up)
            n += p.link->events(waits + 1, p.chip.rx_room() > 0, p.tx_used() > 0);
        g.unlock();
        WaitForMultipleObjects(DWORD(n), waits, FALSE, INFINITE);
        g.lock();
    }
}

// At exit: what the driver sent last (the colour reset) still reaches the
// caller, within two seconds; the line is left as found, DTR up.
void close_links()
{
    for (Port& p : ports) {
        if (!p.link)
            continue;
        {
            std::lock_guard<std::mutex> g(p.mu);
            p.stop = true;
            p.poke();
        }
        p.thread.join();
        const ULONGLONG deadline = GetTickCount64() + GIVE_BACK_MS;
        while (!p.hung_up && p.tx_used() && GetTickCount64() < deadline) {
            if (transmit(p))
                continue;
            HANDLE waits[2];
            if (const int n = p.link->events(waits, false, true))
                WaitForMultipleObjects(DWORD(n), waits, FALSE, DWORD(deadline - GetTickCount64()));
        }
        const ULONGLONG now = GetTickCount64();
        p.link->give_back(now < deadline ? int(deadline - now) : 0);
        p.link.reset();
    }
}

// ---- the registers ---------------------------------------------------------------

uint8_t reg_read(Port& p, unsigned reg)
{
    if (!p.link)
        return PORT_NOTHING;  // no UART answers
    const size_t held = p.chip.rx_count();
    const uint8_t v = p.chip.read(reg);
    if (held == RX_FIFO && p.chip.rx_count() < held)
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

bool uart_wants_ticks() { return wants_ticks; }

}  // namespace win32

using namespace win32;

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

void port_link_handle(int com, int kind, int32_t handle) { link_name_handle(com, kind, handle); }

int port_link_named(int com) { return com >= 1 && com <= 4 && link_name(com).named ? 1 : 0; }
