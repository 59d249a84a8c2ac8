// The receive interrupt.
#include "serial/com.h"
#include "platform/uart_regs.h"
#include "platform/ports.h"

// Runs as the interrupt, with interrupts disabled; takes every byte the
// UART holds, except that an XON or XOFF ends this round (the bytes behind
// it come with the next interrupt). A full ring drops the new byte: what is
// stored stays intact.
void com_isr()
{
    if ((port_in(com.base_port + UART_IIR) & UART_IIR_ID) == UART_IIR_RDI) {
        do {
            const uint8_t b = port_in(com.base_port + UART_RX);
            if (b == XOFF) {
                com.xoff_received = 1;
                com.xoff_count.fetch_add(1, std::memory_order_relaxed);
                break;
            }
            if (b == XON) {
                com.xoff_received = 0;
                break;
            }
            com.xoff_received = 0;
            const uint16_t head = ring.head.load(std::memory_order_relaxed);
            const uint16_t next = uint16_t((head + 1) % RING_SIZE);
            if (next != ring.tail.load(std::memory_order_acquire)) {
                ring.data[head] = b;  // stored before head moves past it
                ring.head.store(next, std::memory_order_release);
            }
        } while (port_in(com.base_port + UART_LSR) & UART_LSR_DR);
    }
    if (com.on_slave_pic)
        port_out(PIC_SLAVE, PIC_EOI);
    port_out(PIC_MASTER, PIC_EOI);
}
