// Speed, line format and FIFO.
#include "serial/com.h"
#include "platform/uart_regs.h"
#include "platform/ports.h"

// Programs the UART's divisor latch, line control and FIFO control registers. com_configure sets
// the speed first and the format second, and does so only on an open port. The other setters do
// not check is_open: com_open calls com_set_fifo before it raises that flag.
void com_configure(int32_t speed, int16_t data_bits, int16_t parity, int16_t stop_bits)
{
    if (!com.is_open)
        return;
    com_set_speed(speed);
    com_set_format(data_bits, parity, stop_bits);
}

void com_set_speed(int32_t speed)
{
    if (speed == 0)
        return;
    // Above the clock's own speed: 0, as the old driver did.
    const uint16_t divisor = uint16_t(UART_CLOCK_BPS / speed);
    // While DLAB is set, offset 0 is the latch: the handler must not read it.
    cpu_disable();
    const uint8_t lcr = port_in(com.base_port + UART_LCR);
    port_out(com.base_port + UART_LCR, uint8_t(lcr | UART_LCR_DLAB));
    port_out(com.base_port + UART_DLL, uint8_t(divisor & 0xFF));
    port_out(com.base_port + UART_DLM, uint8_t(divisor >> 8));
    port_out(com.base_port + UART_LCR, lcr);
    cpu_enable();
}

void com_set_format(int16_t data_bits, int16_t parity, int16_t stop_bits)
{
    if (parity < 0 || parity > 2 || data_bits < 5 || data_bits > 8 || stop_bits < 1 || stop_bits > 2)
        return;
    // 5 to 8 bits become 0 to 3; 7 bits, even parity and one stop bit give 0x1A.
    uint8_t value = uint8_t(data_bits - 5);
    if (stop_bits == 2)
        value |= UART_LCR_STOP2;
    if (parity == 1)
        value |= UART_LCR_EVEN;
    else if (parity == 2)
        value |= UART_LCR_ODD;
    cpu_disable();  // the handler reads registers too
    port_out(com.base_port + UART_LCR, value);
    cpu_enable();
}

void com_set_fifo(int16_t level)
{
    uint8_t fcr;
    switch (level) {
    case 1: fcr = UART_FCR_TRIGGER_1; break;
    case 4: fcr = UART_FCR_TRIGGER_4; break;
    case 8: fcr = UART_FCR_TRIGGER_8; break;
    case 14: fcr = UART_FCR_TRIGGER_14; break;
    default: fcr = UART_FCR_OFF;
    }
    port_out(com.base_port + UART_FCR, fcr);
}
