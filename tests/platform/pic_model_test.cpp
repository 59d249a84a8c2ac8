// The two 8259 controllers on their own.
#include <gtest/gtest.h>

#include "platform/model/pic.h"
#include "platform/uart_regs.h"

namespace {

uint16_t mask_port(int irq) { return uint16_t((irq < 8 ? PIC_MASTER : PIC_SLAVE) + PIC_MASK); }

class PicLines : public ::testing::TestWithParam<int> {};

// Every line works once the driver unmasks it the way com_open does, and
// only that line; the slave's also need the cascade. A card on line 2
// (the cascade on an AT) is taken as on the master's line 2.
TEST_P(PicLines, UnmaskDeliverEndOfInterrupt)
{
    const int irq = GetParam();
    model::Pic pic;
    pic.write(PIC_MASTER + PIC_MASK, irq < 8 ? 0xFF : uint8_t(~(1 << PIC_CASCADE)));
    pic.write(PIC_SLAVE + PIC_MASK, 0xFF);
    EXPECT_FALSE(pic.line_open(irq));
    const uint16_t port = mask_port(irq);
    pic.write(port, uint8_t(pic.read(port) & ~(1 << (irq % 8))));
    EXPECT_TRUE(pic.line_open(irq));
    EXPECT_EQ(irq_vector(irq), irq < 8 ? 0x08 + irq : 0x70 + irq - 8);

    pic.acknowledge(irq);
    EXPECT_FALSE(pic.line_open(irq)) << "in service until the end of interrupt";
    if (irq >= 8)
        pic.write(PIC_SLAVE, PIC_EOI);
    pic.write(PIC_MASTER, PIC_EOI);
    EXPECT_TRUE(pic.line_open(irq));
}

INSTANTIATE_TEST_SUITE_P(Irq, PicLines, ::testing::Range(0, 16));

TEST(Pic, ResetMasksAndPriorities)
{
    model::Pic pic;
    EXPECT_EQ(pic.read(PIC_MASTER + PIC_MASK), 0xB8);
    EXPECT_EQ(pic.read(PIC_SLAVE + PIC_MASK), 0xFF);
    EXPECT_TRUE(pic.decodes(PIC_SLAVE));
    EXPECT_FALSE(pic.decodes(0x3F8));
    pic.write(PIC_MASTER + PIC_MASK, 0x00);
    pic.write(PIC_SLAVE + PIC_MASK, 0x00);

    pic.acknowledge(4);
    EXPECT_TRUE(pic.line_open(3)) << "a higher priority goes before";
    EXPECT_FALSE(pic.line_open(5));
    EXPECT_TRUE(pic.line_open(10)) << "the slave's lines rank at line 2, above line 4";
    pic.acknowledge(1);
    EXPECT_FALSE(pic.line_open(10));
    EXPECT_FALSE(pic.line_open(3));
    pic.write(PIC_MASTER, PIC_EOI);
    EXPECT_TRUE(pic.line_open(3)) << "the non-specific end is for the highest in service";
    EXPECT_FALSE(pic.line_open(5));
    pic.write(PIC_MASTER, PIC_EOI_SPECIFIC + 4);
    EXPECT_TRUE(pic.line_open(5));
}

}  // namespace
