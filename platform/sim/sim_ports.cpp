// Simulated port space: the CGA, two 8259s and four UARTs on scripted
// lines. Every access is logged in order.
#include "platform/cpu.h"
#include "platform/model/interrupt.h"
#include "platform/ports.h"
#include "platform/sim/sim_internal.h"
#include "platform/uart_regs.h"

#include <cstdio>

using sim::m;

namespace {

sim::Uart* uart_at(uint16_t addr, unsigned* reg)
{
    const int i = com_index(addr);
    if (i < 0)
        return nullptr;
    *reg = addr % UART_REGS;
    return &m.uart[i];
}

// The CGA status toggles on every read so that retrace waits end: display
// enable off every other read, vertical retrace one read in four.
uint8_t cga_status()
{
    const unsigned n = m.cga_reads++;
    return uint8_t(((n & 1) ? CGA_STATUS_HRETRACE : 0) | ((n & 3) == 3 ? CGA_STATUS_VRETRACE : 0));
}

uint8_t raw_in(uint16_t addr)
{
    unsigned reg;
    if (sim::Uart* u = uart_at(addr, &reg))
        return u->missing ? PORT_NOTHING : u->chip.read(reg);
    if (addr == CGA_STATUS)
        return cga_status();
    if (m.pic.decodes(addr))
        return m.pic.read(addr);
    return PORT_NOTHING;
}

bool wants_interrupt(sim::Uart& u) { return !u.missing && model::interrupt_reaches(u.chip, m.pic, u.irq); }
}  // namespace

namespace sim {
// Bytes left behind after an XON or XOFF raise a further interrupt, as the
// still-full FIFO of a real UART would; a handler that takes nothing ends
// the round.
void deliver_interrupts()
{
    if (m.in_isr || m.irq_off)
        return;
    for (auto& u : m.uart) {
        while (wants_interrupt(u) && !m.irq_off) {
            const size_t before = u.chip.rx_taken();
            const isr_fn handler = model::interrupt_take(m.pic, u.irq);
            if (!handler)
                break;
            m.in_isr = true;
            m.irq_off = true;  // the processor enters the handler with interrupts off
            handler();
            m.irq_off = false;
            m.in_isr = false;
            if (!model::interrupt_served(u.chip, before))
                break;
        }
    }
}
}  // namespace sim

uint8_t port_in(uint16_t addr)
{
    const uint8_t v = raw_in(addr);
    m.log.push_back({false, addr, v});
    return v;
}

void port_out(uint16_t addr, uint8_t value)
{
    m.log.push_back({true, addr, value});
    unsigned reg;
    if (sim::Uart* u = uart_at(addr, &reg)) {
        if (!u->missing)
            u->chip.write(reg, value);
    } else if (m.pic.decodes(addr)) {
        m.pic.write(addr, value);
    }
    sim::deliver_interrupts();
}

int port_link_open(int com, int irq, PortLinkError* err)
{
    if (com < 1 || com > 4)
        return 0;
    sim::Uart& u = m.uart[com - 1];
    if (irq)
        u.irq = irq;
    snprintf(err->device, sizeof err->device, "serial device /dev/ttyS%d", com - 1);
    snprintf(err->reason, sizeof err->reason, "%s", u.missing ? "No such file or directory" : "");
    return u.missing ? 0 : 1;
}

void port_link_handle(int com, int kind, int32_t handle)
{
    if (com < 1 || com > 4)
        return;
    m.uart[com - 1].handle_kind = kind;
    m.uart[com - 1].handle = handle;
}

int port_link_named(int com) { return com >= 1 && com <= 4 && m.uart[com - 1].named ? 1 : 0; }

int port_link_places_rows(int com) { return com >= 1 && com <= 4 && m.uart[com - 1].xterm ? 1 : 0; }

void sim_clear_port_log() { m.log.clear(); }
const std::vector<PortAccess>& sim_port_log() { return m.log; }
void sim_uart_receive(const std::string& bytes, int com)
{
    // As every line hands them over: the simulated receiver has room for
    // any number.
    m.uart[com - 1].chip.rx_offer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!bytes.empty())
        m.uart[com - 1].link.heard(uint8_t(bytes.back()));
    sim::deliver_interrupts();
}
const std::string& sim_uart_sent(int com) { return m.uart[com - 1].link.sent; }
void sim_uart_clear_sent(int com) { m.uart[com - 1].link.sent.clear(); }
void sim_uart_set_cts(bool on, int com) { m.uart[com - 1].link.cts = on; }
void sim_uart_set_dcd(bool on, int com)
{
    m.uart[com - 1].link.dcd = on;
    if (!on)
        m.uart[com - 1].link.let_go();
}
void sim_uart_set_stuck(bool stuck, int com) { m.uart[com - 1].link.stuck = stuck; }
void sim_uart_set_irq(int irq, int com) { m.uart[com - 1].irq = irq; }
size_t sim_uart_pending(int com) { return m.uart[com - 1].chip.rx_count(); }
void sim_link_missing(int com, bool missing) { m.uart[com - 1].missing = missing; }
void sim_link_named(int com, bool named) { m.uart[com - 1].named = named; }
void sim_link_xterm(int com, bool xterm) { m.uart[com - 1].xterm = xterm; }
void sim_link_bound(int com, int* kind, int32_t* handle)
{
    *kind = m.uart[com - 1].handle_kind;
    *handle = m.uart[com - 1].handle;
}
