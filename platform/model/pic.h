// The two 8259 interrupt controllers of a PC/AT: the slave on the master's
// line 2: masks, lines in service and end of interrupt, for lines 0-15;
// line 0 has the highest priority, and the slave's lines rank at line 2.
#pragma once
#include <cstdint>

namespace model {

class Pic {
public:
    Pic() { reset(); }
    void reset();  // masks as the BIOS leaves them

    // Ports 0x20/0x21 and 0xA0/0xA1; false for any other port.
    bool decodes(uint16_t addr) const;
    uint8_t read(uint16_t addr) const;
    void write(uint16_t addr, uint8_t v);

    // A request on `irq` (0-15) reaches the processor now: unmasked, and
    // no line of the same or a higher priority in service.
    bool line_open(int irq) const;
    // The processor takes the interrupt: the line is in service until its
    // handler's end of interrupt.
    void acknowledge(int irq);

private:
    static bool blocked(uint8_t in_service, int line) { return in_service & ((2 << line) - 1); }
    uint8_t mask_[2];
    uint8_t in_service_[2];
};

}  // namespace model
