#include "platform/real_hosts/port_binding.h"

#include <cstdio>
#include <cstdlib>

#include "platform/common/charset_env.h"
#include "platform/model/interrupt.h"
#include "platform/uart_regs.h"

namespace real_hosts {
uint8_t HostPort::modem_in()
{
    const uint8_t lines = ops.link_modem_in(*this);
    return hung_up ? uint8_t(lines & ~UART_MSR_DCD) : lines;
}

HostPort& ComPorts::record(int i)
{
    if (HostPort* p = made(i))
        return *p;
    std::lock_guard<std::mutex> g(make_mutex_);
    HostPort* p = ports_[i].load(std::memory_order_relaxed);
    if (!p) {
        p = ops_.make(i + 1);
        ports_[i].store(p, std::memory_order_release);
    }
    return *p;
}

bool ComPorts::bound(HostPort& p)
{
    if (!p.tried.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> g(p.mu);
        if (!p.tried) {
            const int com = p.com;
            p.irq = COM_IRQS[com - 1];
            p.device = ops_.title(com);
            // The caller's terminal's needs are known before the line is
            // opened: a setting that cannot be met leaves it closed.
            p.linked = caller_filters_from_env(ops_.speaks_telnet(com), &p.filters, &p.refusal) && ops_.bind(p, com);
            if (p.linked) {
                // The first port's thread has the links closed at exit.
                if (!closing_registered_) {
                    closing_registered_ = true;
                    atexit(ops_.close_links);
                }
                p.thread = std::thread([&p] { p.ops.serve(p); });
            }
            p.tried.store(true, std::memory_order_release);
        }
    }
    return p.linked;
}

int ComPorts::link_open(int com, int irq, PortLinkError* err)
{
    if (com < 1 || com > 4)
        return 0;
    HostPort& p = record(com - 1);
    const bool usable = bound(p);
    std::lock_guard<std::mutex> g(p.mu);
    if (irq)
        p.irq = irq;
    snprintf(err->device, sizeof err->device, "%s", p.device.c_str());
    snprintf(err->reason, sizeof err->reason, "%s", p.refusal.c_str());
    return usable ? 1 : 0;
}

int ComPorts::places_rows(int com) const
{
    if (com < 1 || com > 4)
        return 0;
    const HostPort* p = made(com - 1);
    return p && p->tried.load(std::memory_order_acquire) && p->linked && p->filters.places_rows() ? 1 : 0;
}

uint8_t ComPorts::in(uint16_t addr)
{
    if (const int i = com_index(addr); i >= 0) {
        HostPort& p = record(i);
        if (!bound(p))
            return PORT_NOTHING;  // no UART answers
        const unsigned reg = addr % UART_REGS;
        std::lock_guard<std::mutex> g(p.mu);
        const size_t before = p.chip->rx_count();
        const uint8_t v = p.chip->read(reg);
        ops_.after_read(p, reg, v, before);
        return v;
    }
    return pic_read(addr);
}

void ComPorts::out(uint16_t addr, uint8_t v)
{
    if (const int i = com_index(addr); i >= 0) {
        HostPort& p = record(i);
        if (!bound(p))
            return;
        const unsigned reg = addr % UART_REGS;
        std::lock_guard<std::mutex> g(p.mu);
        const uint8_t ier = p.chip->ier(), mcr = p.chip->mcr();
        p.chip->write(reg, v);
        if (p.chip->ier() != ier || p.chip->mcr() != mcr) {
            p.stalled = false;
            ops_.poke(p);  // the interrupt may be deliverable now
        }
        ops_.after_write(p, reg);
    } else {
        pic_write(addr, v);
    }
}

bool ComPorts::interrupt_due(HostPort& p)
{
    if (p.stalled)
        return false;
    std::lock_guard<std::mutex> g(pic_mutex_);
    return model::interrupt_reaches(*p.chip, pic_, p.irq);
}

void ComPorts::raise_interrupt(HostPort& p, std::unique_lock<std::mutex>& g)
{
    const size_t before = p.chip->rx_taken();  // the binding may refill the FIFO meanwhile
    g.unlock();
    isr_fn handler;
    {
        std::lock_guard<std::mutex> c(pic_mutex_);
        handler = model::interrupt_take(pic_, p.irq);
    }
    if (handler)
        ops_.run_handler(handler);
    g.lock();
    if (!handler || !model::interrupt_served(*p.chip, before))
        p.stalled = true;  // nothing taken: wait for the driver to change something
    ops_.wake_up();
}

void ComPorts::end_thread(HostPort& p)
{
    {
        std::lock_guard<std::mutex> g(p.mu);
        p.stop = true;
        p.ops.poke(p);
    }
    p.thread.join();
    // The caller's terminal gets its whole screen back where the window's
    // scroll region was set: behind the door's last bytes, so sent with
    // them within the ending's bound.
    uint8_t bye[ToCaller::FAREWELL_MAX];
    const size_t n = p.filters.farewell(bye);
    for (size_t i = 0; i < n && !p.hung_up && p.tx_room(); i++)
        p.tx(bye[i]);
}

uint8_t ComPorts::pic_read(uint16_t addr)
{
    std::lock_guard<std::mutex> g(pic_mutex_);
    return pic_.decodes(addr) ? pic_.read(addr) : PORT_NOTHING;  // nothing there, the CGA's ports included: a VGA
}

void ComPorts::pic_write(uint16_t addr, uint8_t v)
{
    if (!pic_.decodes(addr))
        return;
    {
        std::lock_guard<std::mutex> g(pic_mutex_);
        pic_.write(addr, v);
    }
    for (const auto& made : ports_) {
        HostPort* p = made.load(std::memory_order_acquire);
        if (!p || !p->tried.load(std::memory_order_acquire) || !p->linked)
            continue;
        std::lock_guard<std::mutex> g(p->mu);
        p->stalled = false;
        p->ops.poke(*p);  // the line may be open now
    }
}

}  // namespace real_hosts
