// The transmitter and the caller's XOFF, kept the same on Linux, Windows
// and the simulated PC: bytes put in THR straight away, as a driver that did
// not look at its flag would, wait in the transmitter until XON or any
// other byte, and still do when the door's flow next idles (where a host
// hands over what its transmitter has).
#include <gtest/gtest.h>

#include <string>

#include "platform/idle.h"
#include "platform/ports.h"
#include "platform/uart_regs.h"
#include "serial/com.h"
#include "tests/contract/contract_line.h"

namespace {

// Until the driver has taken the caller's XOFF (or XON): the binding has
// read it and the handler has run.
bool xoff_taken(int16_t want)
{
    return contract_idle_until([want] { return com.xoff_received.load() == want; }, 10000);
}

std::string payload(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = char('a' + i * 7 % 26);  // never XON, XOFF or a telnet byte
    return s;
}

class HeldByXoff : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { contract_setup(); }
};

TEST_P(HeldByXoff, TransmitterWaitsForTheCaller)
{
    const std::string resume = GetParam();
    contract_case([resume] {
        ContractLine line;
        line.type("\x13");
        ASSERT_TRUE(xoff_taken(1));
        const std::string held = payload(6000);  // more than a batch the transmitter sends at once
        for (unsigned char c : held)
            port_out(COM1_BASE + UART_TX, c);
        platform_idle();
        EXPECT_EQ(line.take(1, 300), "") << "nothing leaves while the caller holds XOFF";
        EXPECT_FALSE(port_in(COM1_BASE + UART_LSR) & UART_LSR_TEMT) << "the bytes wait in the transmitter";
        line.type(resume);
        const std::string got = line.take(held.size(), 10000);
        EXPECT_TRUE(got == held) << got.size() << " of " << held.size() << " bytes";
        if (resume != "\x11") {
            EXPECT_TRUE(contract_idle_until([] { return com_char_ready() != 0; }, 5000));
            EXPECT_EQ(com_getc(), resume[0]) << "the byte that ends the pause is the caller's input";
        }
        com_close();
    });
}
INSTANTIATE_TEST_SUITE_P(Resume, HeldByXoff, ::testing::Values("\x11", "x"),
                         [](const auto& info) { return info.index == 0 ? "xon" : "any_other_byte"; });

}  // namespace
