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

// What each wait before a byte looks at: it ends when this is true.
[[gnu::always_inline]] inline bool clear_to_send(PortHold& uart) { return uart.in(UART_MSR) & UART_MSR_CTS; }
[[gnu::always_inline]] inline bool not_held(PortHold& uart)  // by the caller's XOFF, while carrier lasts
{
    return !(com.xoff_received.load() && (uart.in(UART_MSR) & UART_MSR_DCD));
}
[[gnu::always_inline]] inline bool thr_empty(PortHold& uart) { return uart.in(UART_LSR) & UART_LSR_THRE; }

// The waits in their order; com_putc makes the first look of each, and
// the first that must wait goes on here.
enum Wait { WAIT_CTS, WAIT_XOFF, WAIT_THRE, NO_WAIT };

// One wait from its first pass: `pass` (false: the byte is given up) until
// `ready`; `looked` when its first look has been made.
template <class Ready, class Pass>
bool wait_until(bool looked, Ready ready, Pass pass)
{
    if (!looked && ready())
        return true;
    do {
        if (!pass())
            return false;
    } while (!ready());
    return true;
}

// The waits from `from`, whose first look found the byte must wait; each
// pass is also the door's watch over the sysop's keys, the time limit and
// the ending. False: the byte is given up.
bool wait_to_send(PortHold& uart, Wait from)
{
    TickBudget budget;
    const auto timed = [&] { return budget.spend() && door_output_wait(); };
    // CTS: ends when the modem is clear to send, or the budget is spent
    if (from == WAIT_CTS && !wait_until(true, [&] { return clear_to_send(uart); }, timed))
        return false;
    // XOFF: ends at XON or any other byte (com_isr clears the flag) or when
    // carrier drops; held without a byte as long as the inactivity limit,
    // the session ends (a byte that came and went with an XOFF behind it
    // shows as a new XOFF)
    if (from <= WAIT_XOFF && !wait_until(from == WAIT_XOFF, [&] { return not_held(uart); },
                                         [] { return door_output_held(com.xoff_count.load()) != 0; }))
        return false;
    // transmitter: ends when THR is empty, or the budget is spent
    return wait_until(from == WAIT_THRE, [&] { return thr_empty(uart); }, timed);
}

[[gnu::always_inline]] inline int16_t send_now(PortHold& uart, int16_t ch)
{
    cpu_disable();  // the byte written as one access
    uart.out(UART_TX, uint8_t(ch));
    cpu_enable();
    return ch;
}

// A byte that waits, from its first wait on; what the waits took aside or
// held goes back after them.
[[gnu::noinline]] int16_t send_after_waits(PortHold uart, int16_t ch, Wait from)
{
    const bool ready = wait_to_send(uart, from);
    door_output_resume();
    if (!ready)
        return 0;
    return send_now(uart, ch);
}
}  // namespace

// The port is held for the byte's steps: its base is read once, and the
// platform may answer each step from what it looked up for the first. A
// byte that need not wait goes straight through. Kept whole: GCC would
// split it at its time-out test, and every byte would pay a second call
// (clang has no such split, nor the attribute).
#if defined(__clang__)
#define KEPT_WHOLE
#else
#define KEPT_WHOLE [[gnu::noipa]]
#endif
KEPT_WHOLE int16_t com_putc(int16_t ch)
{
    if (com.timed_out)  // not waited for again, byte by byte
        return 0;
    PortHold uart(com.base_port);
    uart.out(UART_MCR, uint8_t(uart.in(UART_MCR) | UART_MCR_DTR | UART_MCR_RTS | UART_MCR_OUT2));
    const Wait from = !clear_to_send(uart) ? WAIT_CTS : !not_held(uart) ? WAIT_XOFF : !thr_empty(uart) ? WAIT_THRE : NO_WAIT;
    if (from != NO_WAIT) [[unlikely]]
        return send_after_waits(uart, ch, from);
    return send_now(uart, ch);
}

void com_send_string(const char* s)
{
    for (; *s; s++)
        com_putc(uint8_t(*s));
}
