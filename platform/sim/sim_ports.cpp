// Simulated port space: the CGA, two 8259s and four 8250-family UARTs.
// Every access is logged in order.
#include "platform/cpu.h"
#include "platform/ports.h"
#include "platform/sim/sim_internal.h"

#include <cstdio>
#include <cstring>

using sim::m;

namespace {
constexpr uint16_t bases[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

sim::Uart* uart_at(uint16_t addr, unsigned* reg)
{
    for (int i = 0; i < 4; i++) {
        if (addr >= bases[i] && addr < bases[i] + 8) {
            *reg = addr - bases[i];
            return &m.uart[i];
        }
    }
    return nullptr;
}

// The CGA status toggles on every read so that retrace waits end: bit 0
// (display enable off) every other read, bit 3 (vertical retrace) one read
// in four.
uint8_t cga_status()
{
    const unsigned n = m.cga_reads++;
    return uint8_t((n & 1) | ((n & 3) == 3 ? 0x08 : 0));
}

bool dlab(const sim::Uart& u) { return u.lcr & 0x80; }

uint8_t iir(const sim::Uart& u)
{
    const uint8_t fifo = (u.fcr & 1) ? 0xC0 : 0;
    return uint8_t(fifo | ((u.ier & 1) && !u.rx.empty() ? 0x04 : 0x01));
}

uint8_t uart_read(sim::Uart& u, unsigned reg)
{
    switch (reg) {
    case 0:
        if (dlab(u))
            return u.dll;
        if (u.rx.empty())
            return 0;
        {
            const uint8_t b = u.rx.front();
            u.rx.pop_front();
            return b;
        }
    case 1:
        return dlab(u) ? u.dlm : u.ier;
    case 2:
        return iir(u);
    case 3:
        return u.lcr;
    case 4:
        return u.mcr;
    case 5:
        return uint8_t((u.rx.empty() ? 0 : 0x01) | (u.stuck ? 0 : 0x60));
    case 6:
        return uint8_t((u.cts ? 0x10 : 0) | 0x20 | (u.dcd ? 0x80 : 0));
    default:
        return u.scr;
    }
}

void uart_write(sim::Uart& u, unsigned reg, uint8_t v)
{
    switch (reg) {
    case 0:
        if (dlab(u))
            u.dll = v;
        else
            u.tx += char(v);
        break;
    case 1:
        if (dlab(u))
            u.dlm = v;
        else
            u.ier = v & 0x0F;
        break;
    case 2:
        u.fcr = v;
        break;
    case 3:
        u.lcr = v;
        break;
    case 4:
        u.mcr = v & 0x1F;
        break;
    case 7:
        u.scr = v;
        break;
    default:
        break;
    }
}

uint8_t raw_in(uint16_t addr)
{
    unsigned reg;
    if (sim::Uart* u = uart_at(addr, &reg))
        return u->missing ? 0xFF : uart_read(*u, reg);
    switch (addr) {
    case 0x3DA:
        return cga_status();
    case 0x21:
        return m.pic_mask[0];
    case 0xA1:
        return m.pic_mask[1];
    default:
        return 0xFF;
    }
}

bool wants_interrupt(const sim::Uart& u)
{
    if (u.missing || u.rx.empty() || !(u.ier & 1) || !(u.mcr & 0x08))
        return false;
    if (u.irq < 8)
        return !(m.pic_mask[0] & (1 << u.irq));
    return !(m.pic_mask[0] & 0x04) && !(m.pic_mask[1] & (1 << (u.irq - 8)));
}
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
            const int vec = u.irq < 8 ? 8 + u.irq : 0x70 + u.irq - 8;
            const isr_fn handler = cpu_get_vector(uint8_t(vec));
            if (!handler)
                break;
            const size_t before = u.rx.size();
            m.in_isr = true;
            m.irq_off = true;  // the processor enters the handler with interrupts off
            handler();
            m.irq_off = false;
            m.in_isr = false;
            if (u.rx.size() == before)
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
            uart_write(*u, reg, value);
    } else if (addr == 0x21) {
        m.pic_mask[0] = value;
    } else if (addr == 0xA1) {
        m.pic_mask[1] = value;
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
    snprintf(err->device, sizeof err->device, "/dev/ttyS%d", com - 1);
    snprintf(err->reason, sizeof err->reason, "%s", u.missing ? "No such file or directory" : "");
    return u.missing ? 0 : 1;
}

void sim_clear_port_log() { m.log.clear(); }
const std::vector<PortAccess>& sim_port_log() { return m.log; }
void sim_uart_receive(const std::string& bytes, int com)
{
    for (unsigned char c : bytes)
        m.uart[com - 1].rx.push_back(c);
    sim::deliver_interrupts();
}
const std::string& sim_uart_sent(int com) { return m.uart[com - 1].tx; }
void sim_uart_clear_sent(int com) { m.uart[com - 1].tx.clear(); }
void sim_uart_set_cts(bool on, int com) { m.uart[com - 1].cts = on; }
void sim_uart_set_dcd(bool on, int com) { m.uart[com - 1].dcd = on; }
void sim_uart_set_stuck(bool stuck, int com) { m.uart[com - 1].stuck = stuck; }
void sim_uart_set_irq(int irq, int com) { m.uart[com - 1].irq = irq; }
size_t sim_uart_pending(int com) { return m.uart[com - 1].rx.size(); }
void sim_link_missing(int com, bool missing) { m.uart[com - 1].missing = missing; }
