// The two 8259 interrupt controllers.
#include "platform/model/pic.h"

#include "platform/uart_regs.h"

namespace model {
namespace {
// As the BIOS leaves them: the timer, keyboard, cascade and line 6 open.
constexpr uint8_t MASTER_AT_RESET = 0xB8;
constexpr uint8_t SLAVE_AT_RESET = 0xFF;
constexpr uint8_t EOI_LINE = 0x07;  // the line of a specific end of interrupt
}  // namespace

void Pic::reset()
{
    mask_[0] = MASTER_AT_RESET;
    mask_[1] = SLAVE_AT_RESET;
    in_service_[0] = in_service_[1] = 0;
}

bool Pic::decodes(uint16_t addr) const
{
    return addr == PIC_MASTER || addr == PIC_MASTER + PIC_MASK || addr == PIC_SLAVE ||
           addr == PIC_SLAVE + PIC_MASK;
}

uint8_t Pic::read(uint16_t addr) const
{
    if (addr == PIC_MASTER + PIC_MASK)
        return mask_[0];
    if (addr == PIC_SLAVE + PIC_MASK)
        return mask_[1];
    return 0;  // the request register, as after a reset
}

// Of the commands, only end of interrupt matters here: the non-specific one
// ends the highest-priority line in service, the specific one (0x60 + line)
// its own line.
void Pic::write(uint16_t addr, uint8_t v)
{
    const int pic = addr == PIC_MASTER || addr == PIC_MASTER + PIC_MASK ? 0 : 1;
    if (addr == PIC_MASTER + PIC_MASK || addr == PIC_SLAVE + PIC_MASK) {
        mask_[pic] = v;
        return;
    }
    uint8_t& isr = in_service_[pic];
    if (v == PIC_EOI)
        isr = uint8_t(isr & (isr - 1));  // the lowest bit is the highest priority
    else if ((v & ~EOI_LINE) == PIC_EOI_SPECIFIC)
        isr = uint8_t(isr & ~(1 << (v & EOI_LINE)));
}

bool Pic::line_open(int irq) const
{
    if (irq < 0 || irq >= 2 * PIC_LINES)
        return false;
    if (irq < PIC_LINES)
        return !(mask_[0] & (1 << irq)) && !blocked(in_service_[0], irq);
    const int line = irq - PIC_LINES;
    return !(mask_[0] & (1 << PIC_CASCADE)) && !blocked(in_service_[0], PIC_CASCADE) &&
           !(mask_[1] & (1 << line)) && !blocked(in_service_[1], line);
}

void Pic::acknowledge(int irq)
{
    if (irq < PIC_LINES) {
        in_service_[0] |= uint8_t(1 << irq);
    } else {
        in_service_[0] |= uint8_t(1 << PIC_CASCADE);
        in_service_[1] |= uint8_t(1 << (irq - PIC_LINES));
    }
}

}  // namespace model
