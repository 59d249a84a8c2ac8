// The seam's contract tests on the simulated PC: the test's bytes go into
// COM1's UART, time is the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/idle.h"
#include "platform/sim/sim.h"
#include "tests/contract/contract_line.h"
#include "tests/support/sim_reset.h"

// What the UART sent and the test has yet to take.
struct ContractLine::Far {
    std::string rest;
};

ContractLine::ContractLine() : far_(std::make_unique<Far>())
{
    com_open(1);
    com_configure(115200, 8, 0, 1);
}

ContractLine::~ContractLine() = default;

void ContractLine::type(const std::string& bytes) { sim_uart_receive(bytes); }

std::string ContractLine::take(size_t n, int ms)
{
    contract_idle_until([this, n] { return far_->rest.size() + sim_uart_sent().size() >= n; }, ms);
    far_->rest += sim_uart_sent();
    sim_uart_clear_sent();
    const std::string got = far_->rest.substr(0, n);
    far_->rest.erase(0, got.size());
    return got;
}

void contract_setup() { sim_door_reset(); }

void contract_case(const std::function<void()>& body) { body(); }

void contract_pause(int) {}

bool contract_idle_until(const std::function<bool()>& done, int ms)
{
    const int64_t until = sim_now_ms() + ms;
    while (!done() && sim_now_ms() < until)
        platform_idle();
    return done();
}
