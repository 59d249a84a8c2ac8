// The COM ports of a real host: the shared hardware model bound to links,
// each served by a thread of its own, and the two interrupt controllers
// those threads deliver through. What both hosts' bindings have in common;
// each host gives its port (its kind of link, its transmitter and its
// thread's waits) and the functions declared at the end.
//
// Lock order: interrupt_lock (cpu_disable) before a port's mutex; the
// thread never holds its port's mutex while it takes interrupt_lock.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/common/caller_filters.h"
#include "platform/cpu.h"
#include "platform/model/pic.h"
#include "platform/model/uart.h"
#include "platform/model/uart_link.h"
#include "platform/ports.h"
#include "platform/uart_regs.h"

namespace real_hosts {

constexpr size_t RX_FIFO = 16;  // as a 16550's receive FIFO

// COM1-4 as 0-3, decoded as the cards' address lines do: the eight
// registers above a base; -1 for any other address.
int com_index(uint16_t addr);

// One COM port: the model's UART, its link, and what lies between them.
// The model's line is this binding: it adds the hang-up to the link's
// carrier. A host's port derives from it and gives the rest of the line.
class ComPort : public model::UartLink {
public:
    std::mutex mu;
    int irq = 4;  // the line the card interrupts on
    std::atomic<bool> tried{false};
    bool linked = false;          // a link was had: a UART answers here
    std::string device, refusal;  // the line as the messages name it, and why it is not usable
    std::atomic<bool> hung_up{false};
    bool stop = false;
    bool stalled = false;  // the handler took nothing: wait for a register change
    std::thread thread;
    CallerFilters filters;  // what the caller's terminal and line need of the bytes, both ways
    // Made once the port is bound, its line whole: its power-on reset
    // reads the lines.
    std::optional<model::Uart> chip;

    // The receiver may take the caller's bytes: the driver has asked for
    // its interrupt. Until then they wait in front of it, since the
    // driver's set-up empties the receiver, and typeahead from before the
    // door was ready would be lost with it.
    bool taking_bytes() const { return chip->ier() & UART_IER_RDI; }

    // The caller's XOFF stops the transmitter, as an enhanced 16550's
    // does; XON or any other byte starts it again, by the driver's rule.
    // While it holds, the sender hands the link nothing of the door's
    // queue (the telnet answers still go).
    std::atomic<bool> held{false};
    // A read of the line came to `got`: the last of the caller's own bytes
    // decides; telnet commands alone change nothing.
    void heard(const FromLine& got)
    {
        if (got.data)
            held.store(got.last == XOFF, std::memory_order_relaxed);
    }

    // COMn's line as the messages name it.
    virtual std::string title(int com) = 0;
    // COMn's line speaks telnet.
    virtual bool speaks_telnet(int com) = 0;
    // Binds the link for COMn (under the port's mutex) and makes the chip;
    // false, the reason in `refusal`, where no link can be had.
    virtual bool bind(int com) = 0;
    // The port's thread, started once the port is whole.
    virtual void serve() = 0;
    // Wakes the port's thread.
    virtual void poke() = 0;
    // A register of the bound port, each taking the port's mutex.
    virtual uint8_t reg_read(unsigned reg) = 0;
    virtual void reg_write(unsigned reg, uint8_t v) = 0;
    // CTS, DSR, RI and DCD as the link has them.
    virtual uint8_t link_modem_in() = 0;

    uint8_t modem_in() final;

protected:
    ~ComPort() override = default;
};

// COM1-4 and the controllers.
class ComPorts {
public:
    explicit ComPorts(const std::array<ComPort*, 4>& ports) : ports_(ports) {}

    // The port's link is bound when the driver first touches it; `tried`
    // is set last, once the port is whole. False when no link could be
    // had: no UART answers there.
    bool bound(ComPort& p);

    // port_link_open and port_link_places_rows for COMn (1-4).
    int link_open(int com, int irq, PortLinkError* err);
    int places_rows(int com) const;

    // port_in and port_out where the host's own path leaves them: a port's
    // register through the port, or the controllers'.
    uint8_t in(uint16_t addr);
    void out(uint16_t addr, uint8_t v);

    // ---- the port's thread, which holds the port's mutex ----

    bool interrupt_due(ComPort& p);
    // Runs the handler as the interrupt would: with "interrupts disabled".
    void raise_interrupt(ComPort& p, std::unique_lock<std::mutex>& g);
    // At exit: the thread ends, and what the caller's terminal is owed back
    // is queued; what is queued is the host's to send.
    static void end_thread(ComPort& p);

    // ---- the registers of a bound port, under its mutex ----

    // `held_back`: bytes the binding holds that the receiver has yet to take.
    static uint8_t read(ComPort& p, unsigned reg, size_t held_back);
    static void write(ComPort& p, unsigned reg, uint8_t v);

private:
    // The port whose registers `addr` is one of; null for any other address.
    ComPort* at(uint16_t addr) const;
    uint8_t pic_read(uint16_t addr);
    void pic_write(uint16_t addr, uint8_t v);

    std::array<ComPort*, 4> ports_;
    std::mutex pic_mutex_;  // the controllers' masks, read by every thread
    model::Pic pic_;
    bool closing_registered_ = false;
};

// Each host's: runs an installed handler with interrupts off; ends the
// main flow's idle wait; at exit, sends what the transmitters still hold
// and gives the lines back.
void com_run_handler(isr_fn handler);
void com_wake_up();
void com_close_links();

}  // namespace real_hosts
