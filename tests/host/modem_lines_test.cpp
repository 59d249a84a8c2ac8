// A serial device's modem lines as the UART's modem status reads them,
// without a modem: each input on its own bit, the outputs on none.
#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include "platform/linux/link.h"
#include "platform/uart_regs.h"

namespace {

struct Line {
    const char* name;
    int tiocm;
    uint8_t msr;
};

class ModemLine : public ::testing::TestWithParam<Line> {};

TEST_P(ModemLine, ReadsOnItsOwnBit)
{
    const Line& l = GetParam();
    EXPECT_EQ(linux_host::link_modem_status(l.tiocm), l.msr);
    // And with every other line on: only its own bit goes.
    const int all = TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CD | TIOCM_DTR | TIOCM_RTS;
    const uint8_t every = UART_MSR_CTS | UART_MSR_DSR | UART_MSR_RI | UART_MSR_DCD;
    EXPECT_EQ(linux_host::link_modem_status(all & ~l.tiocm), uint8_t(every & ~l.msr));
}

INSTANTIATE_TEST_SUITE_P(Cases, ModemLine,
                         ::testing::Values(Line{"cts", TIOCM_CTS, UART_MSR_CTS}, Line{"dsr", TIOCM_DSR, UART_MSR_DSR},
                                           Line{"ring", TIOCM_RNG, UART_MSR_RI}, Line{"carrier", TIOCM_CD, UART_MSR_DCD},
                                           Line{"dtr_is_an_output", TIOCM_DTR, 0},
                                           Line{"rts_is_an_output", TIOCM_RTS, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModemLines, NoneIsNoCarrier) { EXPECT_EQ(linux_host::link_modem_status(0), 0); }

}  // namespace
