/*
 * Gates a UART's interrupt through the controllers and acknowledges it only for an installed
 * handler, whose end of interrupt reopens the line.
 */
#include "platform/model/interrupt.h"

#include "platform/uart_regs.h"

namespace model {

bool interrupt_reaches(Uart& chip, const Pic& pic, int irq) { return chip.interrupt_due() && pic.line_open(irq); }

isr_fn interrupt_take(Pic& pic, int irq)
{
    const isr_fn handler = cpu_get_vector(irq_vector(irq));
    if (handler)
        pic.acknowledge(irq);
    return handler;
}

}  // namespace model
