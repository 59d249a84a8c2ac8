// The seam's contract for interrupts (platform/cpu.h), kept the same on
// every platform: the pairs do not nest, the handler runs with interrupts
// off, and an interrupt raised while they are off waits for cpu_enable.
#include <gtest/gtest.h>

#include "platform/cpu.h"
#include "serial/com.h"
#include "tests/contract/contract_line.h"

namespace {

void disabling_handler() { cpu_disable(); }
void enabling_handler() { cpu_enable(); }

// The handler `h` in place of the driver's, and a byte from the caller.
void run_as_handler(isr_fn h)
{
    ContractLine line;
    cpu_set_vector(0x0C, h);
    line.type("x");
    contract_idle_until([] { return false; }, 5000);  // until the handler ends the program
}

class SeamContract : public ::testing::Test {
protected:
    void SetUp() override { contract_setup(); }
};

TEST_F(SeamContract, InterruptPairsDoNotNest)
{
    EXPECT_DEATH(
        {
            cpu_disable();
            cpu_disable();
        },
        "cpu_disable while interrupts are off: the pairs do not nest");
    EXPECT_DEATH(cpu_enable(), "cpu_enable while interrupts are on");
    EXPECT_DEATH(run_as_handler(disabling_handler), "cpu_disable inside an interrupt handler");
    EXPECT_DEATH(run_as_handler(enabling_handler), "cpu_enable inside an interrupt handler");
    cpu_disable();
    cpu_enable();
}

// While interrupts are off no handler runs; the caller's byte comes in
// once they are on again.
TEST_F(SeamContract, InterruptWaitsForCpuEnable)
{
    contract_case([] {
        ContractLine line;
        cpu_disable();
        line.type("k");
        contract_pause(200);
        const bool ran = com_char_ready();
        cpu_enable();
        EXPECT_FALSE(ran) << "the handler ran with interrupts off";
        EXPECT_TRUE(contract_idle_until([] { return com_char_ready() != 0; }, 5000)) << "never delivered";
        EXPECT_EQ(com_getc(), 'k');
        com_close();
    });
}

}  // namespace
