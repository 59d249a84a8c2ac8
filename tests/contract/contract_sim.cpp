// The seam's contract tests on the simulated PC: the test's bytes go into
// COM1's UART, time is the virtual clock.
#include <gtest/gtest.h>

#include "platform/idle.h"
#include "platform/sim/sim.h"
#include "tests/contract/contract_line.h"
#include "tests/support/sim_reset.h"

struct ContractLine::Far {};

ContractLine::ContractLine()
{
    com_open(1);
    com_configure(115200, 8, 0, 1);
}

ContractLine::~ContractLine() = default;

void ContractLine::type(const std::string& bytes) { sim_uart_receive(bytes); }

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
