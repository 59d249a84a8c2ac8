// The 16550 model on its own, behind a fake line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/model/uart.h"
#include "platform/uart_regs.h"

namespace {

// Drives the UART model through its registers and plays the wire on the other side. Received bytes
// go in through rx_push and rx_offer, while FakeLink answers the model's questions and records
// what it is told. Modem inputs and transmitter state are plain fields that a test changes between
// register reads, so the model has to ask the link again rather than keep a first answer. Read
// order matters, because reading LSR, MSR or IIR can clear part of what it reports. The
// parameterised suites build on the same fixture, so each case starts with a fresh link and model.
struct FakeLink : model::UartLink {
    uint8_t lines = UART_MSR_CTS | UART_MSR_DSR | UART_MSR_DCD;
    bool room = true, empty = true;
    std::string sent;
    // The whole history is kept, not just the latest notice, so a test can count how often the
    // model spoke as well as check what it said.
    std::vector<model::LineParams> params;
    std::vector<uint8_t> mcrs;
    void line_changed(const model::LineParams& p) override { params.push_back(p); }
    void modem_out_changed(uint8_t mcr) override { mcrs.push_back(mcr); }
    uint8_t modem_in() override { return lines; }
    bool tx_room() override { return room; }
    bool tx_empty() override { return empty; }
    void tx(uint8_t b) override { sent += char(b); }
};

// The model is built from link, and members are initialised in the order they are declared, so
// link has to stay above uart. The 16 is the receiver's depth in bytes.
struct UartModel : ::testing::Test {
    FakeLink link;
    model::Uart uart{link, 16};
};

TEST_F(UartModel, ReceiverFifoOverrunAndLsr)
{
    // The letters 'a' to 'p' fill the 16 places and the 17th byte, 'q', overruns. THRE and TEMT in
    // the expected status come from the link's room and empty, both true by default.
    for (int i = 0; i < 17; i++)
        uart.rx_push(uint8_t('a' + i));
    EXPECT_EQ(uart.rx_count(), 16u);
    EXPECT_EQ(uart.rx_room(), 0u);
    EXPECT_EQ(uart.read(UART_LSR), UART_LSR_DR | UART_LSR_OE | UART_LSR_THRE | UART_LSR_TEMT);
    EXPECT_EQ(uart.read(UART_LSR), UART_LSR_DR | UART_LSR_THRE | UART_LSR_TEMT) << "reading LSR clears overrun";
    std::string got;
    while (uart.read(UART_LSR) & UART_LSR_DR)
        got += char(uart.read(UART_RX));
    EXPECT_EQ(got, "abcdefghijklmnop") << "the byte that overran is the one lost";
    EXPECT_EQ(uart.read(UART_RX), 0) << "an empty receiver reads 0";
}

// The line hands over only what the receiver has room for: what is left
// stays with the line, and nothing overruns.
TEST_F(UartModel, ReceiverTakesOnlyWhatItHasRoomFor)
{
    const uint8_t line[20] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't'};
    uart.rx_push('0');
    // The '0' already holds one of the 16 places, so 15 of the 20 bytes go in, 'a' to 'o'. The
    // return value tells the line how far to advance: the rest starts at line + 15, with 'p'.
    EXPECT_EQ(uart.rx_offer(line, sizeof line), 15u);
    EXPECT_EQ(uart.rx_offer(line + 15, 5), 0u) << "a full receiver takes nothing";
    EXPECT_EQ(uart.read(UART_LSR), UART_LSR_DR | UART_LSR_THRE | UART_LSR_TEMT) << "no overrun";
    EXPECT_EQ(uart.read(UART_RX), '0');
    EXPECT_EQ(uart.rx_offer(line + 15, 5), 1u) << "one byte's room again";
    std::string got;
    while (uart.read(UART_LSR) & UART_LSR_DR)
        got += char(uart.read(UART_RX));
    EXPECT_EQ(got, "abcdefghijklmnop") << "in order, behind what the receiver held";
}

TEST_F(UartModel, TransmitterStatusComesFromTheLine)
{
    // Bytes are still going out but there is room for more, which gives THRE without TEMT. Once
    // room is gone too, neither bit shows.
    link.empty = false;
    EXPECT_EQ(uart.read(UART_LSR), UART_LSR_THRE);
    link.room = false;
    EXPECT_EQ(uart.read(UART_LSR), 0);
    uart.write(UART_TX, 'x');
    EXPECT_EQ(link.sent, "") << "a full transmitter loses the byte";
    link.room = true;
    uart.write(UART_TX, 'y');
    EXPECT_EQ(link.sent, "y");
}

TEST_F(UartModel, ModemStatusDeltasClearOnRead)
{
    EXPECT_EQ(uart.read(UART_MSR), UART_MSR_CTS | UART_MSR_DSR | UART_MSR_DCD);
    // CTS and DCD changed, so their delta bits appear beside the new levels. The rise of RI leaves
    // no delta, because TERI marks the trailing edge and shows up when the ring ends.
    link.lines = UART_MSR_DSR | UART_MSR_RI;  // CTS and DCD drop, the phone rings
    EXPECT_EQ(uart.read(UART_MSR), UART_MSR_DSR | UART_MSR_RI | UART_MSR_DCTS | UART_MSR_DDCD);
    EXPECT_EQ(uart.read(UART_MSR), UART_MSR_DSR | UART_MSR_RI);
    link.lines = UART_MSR_DSR;  // the ring ends
    EXPECT_EQ(uart.read(UART_MSR), UART_MSR_DSR | UART_MSR_TERI);
}

// With error set the receiver is filled past its depth, which leaves data waiting as well, so rx
// is not looked at then. The value in want is the masked IIR identification, UART_IIR_NO_INT when
// nothing should be pending.
struct IirCase {
    const char* name;
    uint8_t ier;
    bool rx, error, msr_change;
    uint8_t want;
};
class UartIir : public UartModel, public ::testing::WithParamInterface<IirCase> {};

TEST_P(UartIir, HighestEnabledCauseFirst)
{
    const IirCase& c = GetParam();
    // Without OUT2 interrupt_due would stay false whatever the cause, and the cases that expect an
    // interrupt would fail.
    uart.write(UART_MCR, UART_MCR_OUT2);
    if (c.msr_change)
        link.lines = UART_MSR_DSR;
    if (c.error)
        for (int i = 0; i < 17; i++)
            uart.rx_push('e');
    else if (c.rx)
        uart.rx_push('r');
    uart.write(UART_IER, c.ier);
    // This has to be asked before IIR is read: that read acknowledges a THRE interrupt and would
    // make the answer false.
    EXPECT_EQ(uart.interrupt_due(), (c.want & UART_IIR_NO_INT) == 0);
    EXPECT_EQ(uart.read(UART_IIR) & UART_IIR_ID, c.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, UartIir, ::testing::Values(
    IirCase{"nothing_enabled", 0, true, true, true, UART_IIR_NO_INT},
    IirCase{"data", UART_IER_RDI, true, false, false, UART_IIR_RDI},
    IirCase{"data_not_enabled", UART_IER_THRI, true, false, false, UART_IIR_THRI},
    IirCase{"no_data", UART_IER_RDI, false, false, false, UART_IIR_NO_INT},
    IirCase{"line_status_before_data", UART_IER_RDI | UART_IER_RLSI, true, true, false, UART_IIR_RLSI},
    IirCase{"data_before_thre", UART_IER_RDI | UART_IER_THRI, true, false, false, UART_IIR_RDI},
    IirCase{"thre_before_modem", UART_IER_THRI | UART_IER_MSI, false, false, true, UART_IIR_THRI},
    IirCase{"modem", UART_IER_MSI, false, false, true, UART_IIR_MSI},
    IirCase{"modem_unchanged", UART_IER_MSI, false, false, false, UART_IIR_NO_INT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UartModel, InterruptNeedsOut2AndEndsWhenTheDataIsTaken)
{
    uart.write(UART_IER, UART_IER_RDI);
    uart.rx_push('a');
    EXPECT_FALSE(uart.interrupt_due()) << "OUT2 off: the line never reaches the controller";
    uart.write(UART_MCR, UART_MCR_OUT2);
    EXPECT_TRUE(uart.interrupt_due());
    // One byte is far below the 14-byte trigger, yet the model reports it as received data at
    // once.
    uart.write(UART_FCR, UART_FCR_TRIGGER_14);
    EXPECT_EQ(uart.read(UART_IIR), UART_IIR_FIFO | UART_IIR_RDI);
    uart.read(UART_RX);
    EXPECT_FALSE(uart.interrupt_due());
    EXPECT_EQ(uart.read(UART_IIR), UART_IIR_FIFO | UART_IIR_NO_INT);

    // THRE behaves as an event, not a level. The transmitter stays empty throughout, yet the IIR
    // read ends the request, whereas received data keeps its request until the byte is read.
    uart.write(UART_IER, UART_IER_THRI);
    EXPECT_TRUE(uart.interrupt_due()) << "enabling THRE with the holding register empty";
    EXPECT_EQ(uart.read(UART_IIR) & UART_IIR_ID, UART_IIR_THRI);
    EXPECT_FALSE(uart.interrupt_due()) << "acknowledged by the IIR read";
}

// The divisor is dlm * 256 + dll and the speed is 115200 divided by it: 0x01 and 0x80 make 384,
// which is 300 bit/s.
struct LineCase {
    uint8_t dll, dlm, lcr;
    model::LineParams want;
};
class UartLine : public UartModel, public ::testing::WithParamInterface<LineCase> {};

TEST_P(UartLine, DivisorAndFormatReachTheLinkExactly)
{
    const LineCase& c = GetParam();
    uart.write(UART_LCR, c.lcr);
    ASSERT_FALSE(link.params.empty());
    EXPECT_EQ(link.params.back().bps, 0) << "the speed the line has until the driver sets one";
    uart.write(UART_LCR, UART_LCR_DLAB);
    uart.write(UART_DLL, c.dll);
    uart.write(UART_DLM, c.dlm);
    // Counted after the divisor bytes are written, so notices caused by opening the latch or by a
    // half-written divisor don't matter. Closing the latch must add exactly one.
    const size_t told = link.params.size();
    uart.write(UART_LCR, c.lcr);
    ASSERT_EQ(link.params.size(), told + 1) << "the speed when the latch closes";
    EXPECT_EQ(link.params.back(), c.want);
    uart.write(UART_LCR, uint8_t(c.lcr | UART_LCR_SBC));
    EXPECT_EQ(link.params.back(), c.want) << "a break is not a format change";
}

// In 0x1A the low two bits are 2 for 7 data bits, bit 2 is clear for one stop bit, and bits 3 and
// 4 select even parity. A divisor of 0 must come out as speed 0, not as a division by zero.
INSTANTIATE_TEST_SUITE_P(Cases, UartLine, ::testing::Values(
    LineCase{1, 0, 0x03, {115200, 8, 'N', 1}}, LineCase{8, 0, 0x03, {14400, 8, 'N', 1}},
    LineCase{4, 0, 0x03, {28800, 8, 'N', 1}}, LineCase{0x80, 0x01, 0x1A, {300, 7, 'E', 1}},
    LineCase{0x0C, 0, 0x0F, {9600, 8, 'O', 2}}, LineCase{0x30, 0, 0x38, {2400, 5, 'S', 1}},
    LineCase{0x30, 0, 0x2B, {2400, 8, 'M', 1}}, LineCase{0, 0, 0x03, {0, 8, 'N', 1}}),
    [](const auto& info) {
        // Builds names such as 300_7E1. GoogleTest needs them unique within the suite, so two
        // cases with the same speed must differ in format.
        const model::LineParams& p = info.param.want;
        return std::to_string(p.bps) + "_" + std::to_string(p.data_bits) + p.parity + std::to_string(p.stop_bits);
    });

TEST_F(UartModel, ModemOutputsOnlyOnChangeAndResetAsPowerOn)
{
    uart.write(UART_MCR, 0xFF);
    uart.write(UART_MCR, UART_MCR_MASK);
    EXPECT_EQ(link.mcrs, std::vector<uint8_t>{UART_MCR_MASK}) << "kept bits only, told once";
    uart.write(UART_SCR, 0x5A);
    EXPECT_EQ(uart.read(UART_SCR), 0x5A);
    uart.write(UART_IER, 0xFF);
    EXPECT_EQ(uart.read(UART_IER), UART_IER_MASK);
    uart.rx_push('a');
    uart.reset();
    EXPECT_EQ(uart.rx_count(), 0u);
    EXPECT_EQ(uart.read(UART_IER), 0);
    EXPECT_EQ(uart.read(UART_MCR), 0);
    // DLL and DLM share their addresses with the data register and IER, so DLAB has to be set
    // before the divisor can be read back. 115200 / 12 is 9600.
    uart.write(UART_LCR, UART_LCR_DLAB);
    EXPECT_EQ(uart.read(UART_DLL), 0x0C) << "9600 bit/s at power-on";
    EXPECT_EQ(uart.read(UART_DLM), 0);
}

}  // namespace
