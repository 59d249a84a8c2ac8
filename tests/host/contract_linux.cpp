// The seam's contract tests (tests/contract) on Linux: COM1 on a
// pseudo-terminal, each case in a child of its own.
#include <chrono>
#include <thread>

#include "platform/idle.h"
#include "tests/contract/contract_line.h"
#include "tests/support/com1_pty.h"
#include "tests/support/in_child.h"
#include "tests/support/pty.h"

// Gives the shared contract cases a caller's end: the constructor opens COM1 on the
// pseudo-terminal held here, then type() writes to that terminal and take() gathers what comes
// back.
struct ContractLine::Far {
    PtyPair pty;
};

ContractLine::ContractLine() : far_(std::make_unique<Far>()) { open_com1(far_->pty); }

// Defaulted here, where Far is complete, since unique_ptr must see the whole type to delete it.
ContractLine::~ContractLine() = default;

void ContractLine::type(const std::string& bytes) { far_->pty.write_all(bytes); }

// May return fewer than n bytes once ms runs out, or more, as each read is appended whole.
std::string ContractLine::take(size_t n, int ms)
{
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < n && std::chrono::steady_clock::now() < until)
        got += far_->pty.read_for(0.05);
    return got;
}

void contract_setup() {}

void contract_case(const std::function<void()>& body) { in_child(body); }

void contract_pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool contract_idle_until(const std::function<bool()>& done, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < until)
        platform_idle();
    // Asked afresh, so a condition met during the last idle counts even when the time is up.
    return done();
}
