// The interrupt rule the simulated PC and the real hosts' port threads
// share: a request reaches the processor, is taken, and was served.
#include <gtest/gtest.h>

#include "platform/cpu.h"
#include "platform/model/interrupt.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_link.h"
#include "platform/uart_regs.h"

namespace {

constexpr int IRQ = 4;
// Handlers are plain functions without arguments, so take_one finds its chip through this pointer.
// The chip is a member of the fixture, so SetUp has to point it anew for each test.
model::Uart* serving = nullptr;
int handler_runs = 0;
void take_one()
{
    handler_runs++;
    serving->read(UART_RX);
}
// Counts its run as take_one does but reads nothing, which leaves both waiting bytes in the chip.
void take_none() { handler_runs++; }

struct InterruptRule : ::testing::Test {
    // link stands before chip because members are built in the order they are declared, and chip
    // is constructed with link.
    sim::ScriptedLink link;
    model::Uart chip{link, 16};
    model::Pic pic;

    void SetUp() override
    {
        sim_reset();
        serving = &chip;
        handler_runs = 0;
    }
    // Clears bit 4 alone: 1 << 4 is 0x10, so a mask of 0xFF becomes 0xEF and the other lines stay
    // as they were.
    void unmask() { pic.write(PIC_MASTER + PIC_MASK, uint8_t(pic.read(PIC_MASTER + PIC_MASK) & ~(1 << IRQ))); }
};

struct ReachCase {
    const char* what;
    uint8_t mcr;
    bool unmasked, in_service, byte_waiting;
    bool reaches;
};

class InterruptReaches : public InterruptRule, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(InterruptReaches, OnlyWhenTheChipRaisesItAndTheLineIsOpen)
{
    const ReachCase& c = GetParam();
    chip.write(UART_IER, UART_IER_RDI);
    chip.write(UART_MCR, c.mcr);
    if (c.unmasked)
        unmask();
    // No PIC_EOI follows this, so the line stays in service while the rule is asked.
    if (c.in_service)
        pic.acknowledge(IRQ);
    if (c.byte_waiting)
        chip.rx_push('x');
    EXPECT_EQ(model::interrupt_reaches(chip, pic, IRQ), c.reaches) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptReaches, ::testing::Values(
    ReachCase{"a byte, OUT2 up, the line open", UART_MCR_OUT2, true, false, true, true},
    ReachCase{"OUT2 down: the request never reaches the controller", 0, true, false, true, false},
    ReachCase{"masked at the controller", UART_MCR_OUT2, false, false, true, false},
    ReachCase{"the line still in service", UART_MCR_OUT2, true, true, true, false},
    ReachCase{"nothing to interrupt for", UART_MCR_OUT2, true, false, false, false}));

TEST_F(InterruptRule, TakenOnlyWithAHandlerAndServedOnlyWhenAByteWasTaken)
{
    chip.write(UART_IER, UART_IER_RDI);
    chip.write(UART_MCR, UART_MCR_OUT2);
    unmask();
    chip.rx_push('a');
    chip.rx_push('b');

    EXPECT_EQ(model::interrupt_take(pic, IRQ), nullptr) << "no handler installed";
    EXPECT_TRUE(pic.line_open(IRQ)) << "nothing acknowledged: the request waits";

    cpu_set_vector(irq_vector(IRQ), take_none);
    // Read before the handler runs: a count read afterwards would already include the byte it
    // took.
    size_t before = chip.rx_taken();
    isr_fn handler = model::interrupt_take(pic, IRQ);
    ASSERT_EQ(handler, take_none);
    EXPECT_FALSE(pic.line_open(IRQ)) << "in service until the handler's end of interrupt";
    handler();
    EXPECT_FALSE(model::interrupt_served(chip, before)) << "a handler that took nothing ends the round";

    // take_none sends no end of interrupt, so the test does; the line would otherwise still be in
    // service at the next take.
    pic.write(PIC_MASTER, PIC_EOI);
    cpu_set_vector(irq_vector(IRQ), take_one);
    before = chip.rx_taken();
    handler = model::interrupt_take(pic, IRQ);
    ASSERT_EQ(handler, take_one);
    handler();
    EXPECT_TRUE(model::interrupt_served(chip, before));
    chip.rx_push('c');  // refilled meanwhile, as a real host's binding may
    EXPECT_TRUE(model::interrupt_served(chip, before)) << "what was taken counts, not what is left";
    // One run of take_none and one of take_one; the take without a handler ran nothing.
    EXPECT_EQ(handler_runs, 2);
}

}  // namespace
