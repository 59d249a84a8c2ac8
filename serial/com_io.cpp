// Bytes in and out once the port is open.
#include "door/wait.h"
#include "serial/com.h"
#include "platform/uart_regs.h"
#include "platform/bios.h"
#include "platform/ports.h"

int16_t com_getc()
{
    const uint16_t tail = ring.tail.load(std::memory_order_relaxed);
    if (tail == ring.head.load(std::memory_order_acquire))
        return -1;
    const uint8_t b = ring.data[tail];
    ring.tail.store(uint16_t((tail + 1) % RING_SIZE), std::memory_order_release);
    return b;
}

int16_t com_char_ready()
{
    return ring.tail.load(std::memory_order_relaxed) != ring.head.load(std::memory_order_acquire) ? 1 : 0;
}

// A caller who took nothing for a whole transmit time-out is as gone as one
// who hung up.
int16_t com_carrier()
{
    if (com.timed_out)
        return 0;
    return (port_in(com.base_port + UART_MSR) & UART_MSR_DCD) ? 1 : 0;
}

namespace {
// One tick budget for the CTS and transmitter waits of a byte. Each change
// of the tick word costs one; false when it is spent, and the line is then
// dead.
struct TickBudget {
    uint16_t last = bios_ticks();
    int left = COM_TICK_BUDGET;
    bool spend()
    {
        const uint16_t now = bios_ticks();
        if (now != last) {
            last = now;
            if (--left <= 0) {
                com.timed_out = 1;
                return false;
            }
        }
        return true;
    }
};

// The port's base is read once a byte: the status reads are inline, on a
// fixed address.
inline bool status_set(uint16_t base, uint16_t reg, uint8_t bit) { return port_in(uint16_t(base + reg)) & bit; }

// The waits before a byte; each pass is also the door's watch over the
// sysop's keys, the time limit and the ending. False: the byte is given up.
bool wait_to_send(uint16_t base, TickBudget& budget)
{
    // CTS: ends when the modem is clear to send, or the budget is spent
    while (!status_set(base, UART_MSR, UART_MSR_CTS))
        if (!budget.spend() || !door_output_wait())
            return false;
    // XOFF: ends at XON or any other byte (com_isr clears the flag) or when
    // carrier drops; held without a byte as long as the inactivity limit,
    // the session ends (a byte that came and went with an XOFF behind it
    // shows as a new XOFF)
    while (com.xoff_received.load() && status_set(base, UART_MSR, UART_MSR_DCD))
        if (!door_output_held(com.xoff_count.load()))
            return false;
    // transmitter: ends when THR is empty, or the budget is spent
    while (!status_set(base, UART_LSR, UART_LSR_THRE))
        if (!budget.spend() || !door_output_wait())
            return false;
    return true;
}
}  // namespace

int16_t com_putc(int16_t ch)
{
    if (com.timed_out)  // not waited for again, byte by byte
        return 0;
    TickBudget budget;
    const uint16_t base = com.base_port;
    port_out(uint16_t(base + UART_MCR), uint8_t(port_in(uint16_t(base + UART_MCR)) | UART_MCR_DTR | UART_MCR_RTS | UART_MCR_OUT2));
    const bool ready = wait_to_send(base, budget);
    door_output_resume();
    if (!ready)
        return 0;
    cpu_disable();  // the byte written as one access
    port_out(uint16_t(base + UART_TX), uint8_t(ch));
    cpu_enable();
    return ch;
}

void com_send_string(const char* s)
{
    for (; *s; s++)
        com_putc(uint8_t(*s));
}
