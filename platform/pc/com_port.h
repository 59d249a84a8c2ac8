// The COM ports of a real host: the shared hardware model bound to links,
// each served by a thread of its own, and the two interrupt controllers
// those threads deliver through. What both hosts' bindings have in common;
// each host adds its kind of link, its transmitter and its thread's waits.
//
// Lock order: interrupt_lock (cpu_disable) before a port's mutex; the
// thread never holds its port's mutex while it takes interrupt_lock.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/cpu.h"
#include "platform/model/pic.h"
#include "platform/model/uart.h"
#include "platform/model/uart_link.h"
#include "platform/ports.h"
#include "platform/uart_regs.h"

namespace pc {

constexpr size_t RX_FIFO = 16;  // as a 16550's receive FIFO
constexpr int STANDARD_IRQ[4] = {4, 3, 4, 3};

// COM1-4 as 0-3, decoded as the cards' address lines do: the eight
// registers above a base; -1 for any other address.
constexpr int com_index(uint16_t addr)
{
    for (int i = 0; i < 4; i++) {
        if ((addr & ~(UART_REGS - 1)) == COM_BASES[i])
            return i;
    }
    return -1;
}

// One COM port: the model's UART, its link, and what lies between them.
// The model's line is this binding: it adds the hang-up to the link's
// carrier. A host's port derives from it, adds its transmitter and keeps
// the chip as its last member (the chip's reset asks the members above).
template <class Link>
struct ComPort : model::UartLink {
    std::mutex mu;
    std::unique_ptr<Link> link;
    int irq = 4;  // the line the card interrupts on
    std::atomic<bool> tried{false};
    std::string device, refusal;  // the line as the messages name it, and why it is not usable
    std::atomic<bool> hung_up{false};
    bool stop = false;
    bool stalled = false;  // the handler took nothing: wait for a register change
    std::thread thread;

    void modem_out_changed(uint8_t mcr) override { link->set_modem(mcr & UART_MCR_DTR, mcr & UART_MCR_RTS); }
    uint8_t modem_in() override
    {
        const uint8_t lines = link ? link->modem_in() : 0;
        return hung_up ? uint8_t(lines & ~UART_MSR_DCD) : lines;
    }
};

// COM1-4 and the controllers. What the host gives: `open` binds a port's
// link (under the port's mutex; the link stays null where none can be
// had) and starts its thread; `run_handler` runs an installed handler with
// interrupts off; `wake_up` ends the main flow's idle wait. A port's
// `poke` wakes its thread.
template <class Port>
class ComPorts {
public:
    ComPorts(void (*open)(Port& p, int com), void (*run_handler)(isr_fn), void (*wake_up)())
        : open_(open), run_handler_(run_handler), wake_up_(wake_up)
    {
    }

    Port* begin() { return ports_; }
    Port* end() { return ports_ + 4; }

    // The port's link is bound when the driver first touches it; `tried`
    // is set last, once the port is whole. False when no link could be
    // had: no UART answers there.
    bool bound(Port& p)
    {
        if (!p.tried.load(std::memory_order_acquire)) {
            std::lock_guard<std::mutex> g(p.mu);
            if (!p.tried) {
                const int com = int(&p - ports_) + 1;
                p.irq = STANDARD_IRQ[com - 1];
                open_(p, com);
                p.tried.store(true, std::memory_order_release);
            }
        }
        return p.link != nullptr;
    }

    // The port is whole: its thread starts, and the first port's has the
    // links closed at exit.
    void start(Port& p, void (*serve)(Port* p), void (*close_links)())
    {
        if (!closing_registered_) {
            closing_registered_ = true;
            atexit(close_links);
        }
        p.thread = std::thread(serve, &p);
    }

    // port_link_open for COMn (1-4).
    int link_open(int com, int irq, PortLinkError* err)
    {
        if (com < 1 || com > 4)
            return 0;
        Port& p = ports_[com - 1];
        const bool usable = bound(p);
        std::lock_guard<std::mutex> g(p.mu);
        if (irq)
            p.irq = irq;
        snprintf(err->device, sizeof err->device, "%s", p.device.c_str());
        snprintf(err->reason, sizeof err->reason, "%s", p.refusal.c_str());
        return usable ? 1 : 0;
    }

    // port_in and port_out where the host's own path leaves them: a port's
    // register through the host's `reg_read` or `reg_write`, which take the
    // port's mutex, or the controllers'.
    uint8_t in(uint16_t addr, uint8_t (*reg_read)(Port& p, unsigned reg))
    {
        if (Port* p = at(addr))
            return bound(*p) ? reg_read(*p, addr % UART_REGS) : PORT_NOTHING;  // no UART answers
        return pic_read(addr);
    }

    void out(uint16_t addr, uint8_t v, void (*reg_write)(Port& p, unsigned reg, uint8_t v))
    {
        if (Port* p = at(addr)) {
            if (bound(*p))
                reg_write(*p, addr % UART_REGS, v);
        } else {
            pic_write(addr, v);
        }
    }

    // ---- the port's thread, which holds the port's mutex ----

    bool interrupt_due(Port& p)
    {
        if (p.stalled || !p.chip.interrupt_due())
            return false;
        std::lock_guard<std::mutex> g(pic_mutex_);
        return pic_.line_open(p.irq);
    }

    // Runs the handler as the interrupt would: with "interrupts disabled".
    void raise_interrupt(Port& p, std::unique_lock<std::mutex>& g)
    {
        const isr_fn handler = cpu_get_vector(model::Pic::vector_of(p.irq));
        const size_t before = p.chip.rx_taken();  // the binding may refill the FIFO meanwhile
        g.unlock();
        if (handler) {
            {
                std::lock_guard<std::mutex> c(pic_mutex_);
                pic_.acknowledge(p.irq);
            }
            run_handler_(handler);
        }
        g.lock();
        if (!handler || p.chip.rx_taken() == before)
            p.stalled = true;  // nothing taken: wait for the driver to change something
        wake_up_();
    }

    // At exit: the thread ends; what is still queued is the host's to send.
    void end_thread(Port& p)
    {
        {
            std::lock_guard<std::mutex> g(p.mu);
            p.stop = true;
            p.poke();
        }
        p.thread.join();
    }

    // ---- the registers of a bound port, under its mutex ----

    // `held_back`: bytes the binding holds that the receiver has yet to take.
    uint8_t read(Port& p, unsigned reg, size_t held_back)
    {
        const size_t held = p.chip.rx_count();
        const uint8_t v = p.chip.read(reg);
        if (held + held_back >= RX_FIFO && p.chip.rx_count() < held)
            p.poke();  // room again: the thread may read on
        return v;
    }

    void write(Port& p, unsigned reg, uint8_t v)
    {
        const uint8_t ier = p.chip.ier(), mcr = p.chip.mcr();
        p.chip.write(reg, v);
        if (p.chip.ier() != ier || p.chip.mcr() != mcr) {
            p.stalled = false;
            p.poke();  // the interrupt may be deliverable now
        }
    }

private:
    // The port whose registers `addr` is one of; null for any other address.
    Port* at(uint16_t addr)
    {
        const int i = com_index(addr);
        return i < 0 ? nullptr : &ports_[i];
    }

    uint8_t pic_read(uint16_t addr)
    {
        std::lock_guard<std::mutex> g(pic_mutex_);
        return pic_.decodes(addr) ? pic_.read(addr) : PORT_NOTHING;  // nothing there, the CGA's ports included: a VGA
    }

    void pic_write(uint16_t addr, uint8_t v)
    {
        if (!pic_.decodes(addr))
            return;
        {
            std::lock_guard<std::mutex> g(pic_mutex_);
            pic_.write(addr, v);
        }
        for (Port& p : ports_) {
            if (!p.link)
                continue;
            std::lock_guard<std::mutex> g(p.mu);
            p.stalled = false;
            p.poke();  // the line may be open now
        }
    }

    Port ports_[4];
    std::mutex pic_mutex_;  // the controllers' masks, read by every thread
    model::Pic pic_;
    void (*open_)(Port& p, int com);
    void (*run_handler_)(isr_fn);
    void (*wake_up_)();
    bool closing_registered_ = false;
};

}  // namespace pc
