// The COM ports of a real host: the shared hardware model bound to links,
// each served by a thread of its own, and the two interrupt controllers
// those threads deliver through. What both hosts' bindings have in common;
// each host gives its port record (its kind of link, its transmitter and
// its thread's waits) and one table of operations, PortOps, that it passes
// to ComPorts, as a serial driver gives its ops table: nothing here calls a
// host by name.
//
// Lock order: interrupt_lock (cpu_disable) before a port's mutex; the
// thread never holds its port's mutex while it takes interrupt_lock.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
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

class HostPort;

// What a host does for the shared binding, one table per host, passed to
// ComPorts. Each entry says what it is called for; those taking a port are
// given one of the host's own records (made by `make`).
struct PortOps {
    // A record for COMn (1-4), made when the driver first touches the port;
    // it lives as long as the process (the port's thread and the fast path
    // reach it to the end). Only its memory is made: nothing is opened.
    HostPort* (*make)(int com);
    // COMn's line as the messages name it, and whether it speaks telnet.
    std::string (*title)(int com);
    bool (*speaks_telnet)(int com);
    // Binds the link for COMn (under the port's mutex) and makes the chip;
    // false, the reason in `refusal`, where no link can be had.
    bool (*bind)(HostPort& p, int com);
    // The port's thread, started once the port is whole.
    void (*serve)(HostPort& p);
    // Wakes the port's thread; a no-op before it has anything to wake.
    void (*poke)(HostPort& p);
    // After the chip answered a read of register `reg` with `v`, or took a
    // write, under the port's mutex: what the host keeps beside the chip
    // (its fast answers, what its thread waits for). `fifo_before`: the
    // bytes the receiver held before the read.
    void (*after_read)(HostPort& p, unsigned reg, uint8_t v, size_t fifo_before);
    void (*after_write)(HostPort& p, unsigned reg);
    // CTS, DSR, RI and DCD as the link has them.
    uint8_t (*link_modem_in)(HostPort& p);
    // Runs an installed handler as the interrupt would: with interrupts off.
    void (*run_handler)(isr_fn handler);
    // Ends the main flow's idle wait: the handler may have given it bytes.
    void (*wake_up)();
    // At exit, once, from the first bound port on: sends what the
    // transmitters still hold and gives the lines back.
    void (*close_links)();
};

// One COM port of a real host: the model's UART, its link, and what lies
// between them. The model's line is this binding: it adds the hang-up to
// the link's carrier. A host's record derives from it and gives the rest
// of the line (model::UartLink).
class HostPort : public model::UartLink {
public:
    HostPort(const PortOps& host_ops, int com_number) : ops(host_ops), com(com_number) {}

    const PortOps& ops;  // the host's
    const int com;       // 1-4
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

    // The model's in-band flow control: while the caller's XOFF holds, the
    // sender hands the link nothing of the door's queue (the telnet
    // answers still go).
    model::XoffHold xoff_hold;
    // A read of the line came to `got`: the last of the caller's own bytes
    // decides; telnet commands alone change nothing.
    void heard(const FromLine& got)
    {
        if (got.data)
            xoff_hold.heard(got.last);
    }

    uint8_t modem_in() final;

protected:
    ~HostPort() override = default;
};

// The operations each host's record type P answers alike, for its table:
// P derives from HostPort, with a `link` that has the modem lines, and
// its own poke.
template <class P> struct HostPortOps {
    static void poke(HostPort& p) { static_cast<P&>(p).poke(); }
    static uint8_t link_modem_in(HostPort& hp)
    {
        const P& p = static_cast<const P&>(hp);
        return p.link ? p.link->modem_in() : 0;
    }
};

// The room for a host's four records of type P (a HostPort), each made in
// place by `make` (PortOps::make): the room's pages are written only once
// its port is first used, so that only the port the door opens costs
// memory.
template <class P> class RecordRoom {
public:
    HostPort* make(const PortOps& ops, int com) { return new (room_[com - 1]) P(ops, com); }

private:
    alignas(P) unsigned char room_[4][sizeof(P)];
};

// COM1-4 and the controllers.
class ComPorts {
public:
    explicit ComPorts(const PortOps& ops) : ops_(ops) {}

    // COMn's record (0-3 for COM1-4) if the driver has touched the port,
    // else null: a port never touched costs nothing but its pointer.
    HostPort* made(int i) const { return ports_[i].load(std::memory_order_acquire); }

    // The port's link is bound when the driver first touches it; `tried`
    // is set last, once the port is whole. False when no link could be
    // had: no UART answers there.
    bool bound(HostPort& p);

    // port_link_open and port_link_places_rows for COMn (1-4).
    int link_open(int com, int irq, PortLinkError* err);
    int places_rows(int com) const;

    // port_in and port_out where the host's own path leaves them: a port's
    // register, under its mutex, to the chip and then the host's
    // after_read or after_write; or the controllers'.
    uint8_t in(uint16_t addr);
    void out(uint16_t addr, uint8_t v);

    // ---- the port's thread, which holds the port's mutex ----

    bool interrupt_due(HostPort& p);
    // Runs the handler as the interrupt would: with "interrupts disabled".
    void raise_interrupt(HostPort& p, std::unique_lock<std::mutex>& g);
    // At exit: the thread ends, and what the caller's terminal is owed back
    // is queued; what is queued is the host's to send.
    static void end_thread(HostPort& p);

private:
    // COMn's record (0-3), made on first use.
    HostPort& record(int i);
    uint8_t pic_read(uint16_t addr);
    void pic_write(uint16_t addr, uint8_t v);

    const PortOps& ops_;
    std::array<std::atomic<HostPort*>, 4> ports_{};
    std::mutex make_mutex_;  // one record made for each port
    std::mutex pic_mutex_;   // the controllers' masks, read by every thread
    model::Pic pic_;
    bool closing_registered_ = false;
};

}  // namespace real_hosts
