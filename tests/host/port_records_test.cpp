// The real hosts' shared binding makes a port's record through the host's
// table of operations, and only when the driver first touches that port:
// a port the door never opens costs no memory.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/ports.h"
#include "platform/real_hosts/port_binding.h"
#include "platform/uart_regs.h"

namespace {

struct FakePort final : real_hosts::HostPort {
    using HostPort::HostPort;
    void line_changed(const model::LineParams&) override {}
    void modem_out_changed(uint8_t) override {}
    bool tx_room() override { return true; }
    bool tx_empty() override { return true; }
    void tx(uint8_t) override {}
};

std::optional<FakePort> slots[4];
int makes[4];

// A host with no line on any port.
extern const real_hosts::PortOps no_lines;
const real_hosts::PortOps no_lines = {
    .make = [](int com) -> real_hosts::HostPort* {
        makes[com - 1]++;
        return &slots[com - 1].emplace(no_lines, com);
    },
    .title = [](int com) { return "line " + std::to_string(com); },
    .speaks_telnet = [](int) { return false; },
    .bind = [](real_hosts::HostPort& p, int) {
        p.refusal = "nothing there";
        return false;
    },
    .serve = [](real_hosts::HostPort&) {},
    .poke = [](real_hosts::HostPort&) {},
    .after_read = [](real_hosts::HostPort&, unsigned, uint8_t, size_t) {},
    .after_write = [](real_hosts::HostPort&, unsigned) {},
    .link_modem_in = [](real_hosts::HostPort&) -> uint8_t { return 0; },
    .run_handler = [](isr_fn) {},
    .wake_up = [] {},
    .close_links = [] {},
};

TEST(PortRecords, MadeWhenTheDriverFirstTouchesThePort)
{
    real_hosts::ComPorts ports(no_lines);
    ports.out(PIC_MASTER + PIC_MASK, 0xA8);  // the controllers are no port's
    EXPECT_EQ(ports.places_rows(2), 0);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(ports.made(i), nullptr) << "COM" << i + 1 << " before the driver touches it";

    EXPECT_EQ(ports.in(COM3_BASE + UART_LSR), PORT_NOTHING) << "no line: no UART answers";
    ports.out(COM3_BASE + UART_MCR, UART_MCR_DTR);
    PortLinkError err = {};
    EXPECT_EQ(ports.link_open(3, 0, &err), 0);
    EXPECT_STREQ(err.device, "line 3");
    EXPECT_STREQ(err.reason, "nothing there");
    EXPECT_EQ(makes[2], 1) << "one record, however often the port is touched";
    EXPECT_EQ(ports.made(2), &*slots[2]);
    for (int i : {0, 1, 3})
        EXPECT_EQ(ports.made(i), nullptr) << "COM" << i + 1 << " was never touched";
}

}  // namespace
