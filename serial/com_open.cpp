// Taking the UART and its interrupt, and giving them back.
#include "door/session.h"
#include "serial/com.h"
#include "platform/uart_regs.h"
#include "platform/ports.h"

ComPort com;
ReceiveRing ring;

void com_reset()
{
    com.base_port = com.vector = com.pic_base = com.irq_mask = 0;
    com.saved_vector = nullptr;
    com.on_slave_pic = com.is_open = com.timed_out = 0;
    com.xoff_received = 0;
    com.xoff_count = 0;
    ring.head = ring.tail = 0;
}

void com_open(int16_t port)
{
    if (com.is_open || port < 1 || port > 4)
        return;
    com.on_slave_pic = door.irq > 7 ? 1 : 0;
    com.pic_base = com.on_slave_pic ? PIC_SLAVE : PIC_MASTER;
    com.base_port = COM_BASES[port - 1];
    const int16_t irq = door.irq ? door.irq : COM_IRQS[port - 1];
    com.vector = irq_vector(irq);
    com.irq_mask = uint16_t(1 << (irq % 8));

    // discard a stale byte and a pending interrupt indication
    port_in(com.base_port + UART_RX);
    port_in(com.base_port + UART_IIR);

    // Interrupts off from the vector swap to the unmask: a byte must not
    // find a half-installed handler.
    cpu_disable();
    com.saved_vector = cpu_get_vector(uint8_t(com.vector));
    cpu_set_vector(uint8_t(com.vector), com_isr);
    ring.head = 0;
    ring.tail = 0;
    port_out(com.base_port + UART_MCR,
             uint8_t(port_in(com.base_port + UART_MCR) | UART_MCR_DTR | UART_MCR_RTS | UART_MCR_OUT2));
    port_out(com.base_port + UART_IER, UART_IER_RDI);
    const uint16_t mask_port = com.pic_base + 1;
    port_out(mask_port, uint8_t(port_in(mask_port) & ~com.irq_mask));
    cpu_enable();

    com_set_fifo(14);
    com.timed_out = 0;
    com.is_open = 1;
}

// DTR stays up: closing the port must not hang up on the caller.
void com_close()
{
    if (!com.is_open)
        return;
    com.is_open = 0;
    com_set_fifo(0);

    // Interrupts off from the mask to the vector's return.
    cpu_disable();
    const uint16_t mask_port = com.pic_base + 1;
    port_out(mask_port, uint8_t(port_in(mask_port) | com.irq_mask));
    port_out(com.base_port + UART_IER, 0);
    port_out(com.base_port + UART_MCR, uint8_t(port_in(com.base_port + UART_MCR) & ~UART_MCR_OUT2));
    cpu_set_vector(uint8_t(com.vector), com.saved_vector);
    cpu_enable();

    port_out(com.base_port + UART_MCR, uint8_t(port_in(com.base_port + UART_MCR) & ~UART_MCR_RTS));
}
