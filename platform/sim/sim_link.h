// The simulated PC's line: what the test scripts. Received bytes go
// straight into the UART's receiver; what the UART sends is kept for the
// test to read.
#pragma once
#include <string>

#include "platform/model/uart_link.h"
#include "platform/uart_regs.h"

namespace sim {

class ScriptedLink : public model::UartLink {
public:
    bool cts = true, dcd = true;
    bool stuck = false;  // the transmitter never empties
    std::string sent;
    // The caller's XOFF holds what the UART is given in its transmitter,
    // as on every line; XON, any other byte or the carrier's loss lets it
    // go on.
    model::XoffHold xoff_hold;
    std::string holding;
    model::LineParams line = {};

    void line_changed(const model::LineParams& p) override { line = p; }
    void modem_out_changed(uint8_t) override {}
    // A modem that is switched on: DSR always.
    uint8_t modem_in() override
    {
        return uint8_t((cts ? UART_MSR_CTS : 0) | UART_MSR_DSR | (dcd ? UART_MSR_DCD : 0));
    }
    bool tx_room() override { return !stuck; }
    bool tx_empty() override { return !stuck && holding.empty(); }
    void tx(uint8_t b) override
    {
        if (xoff_hold)
            holding += char(b);
        else
            sent += char(b);
    }
    // The caller's bytes came, `last` the last of them.
    void heard(uint8_t last)
    {
        xoff_hold.heard(last);
        if (!xoff_hold)
            let_go();
    }
    void let_go()
    {
        xoff_hold.let_go();
        sent += holding;
        holding.clear();
    }
};

}  // namespace sim
