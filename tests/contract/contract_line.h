// What the seam's contract tests need of a platform, one implementation
// each: the simulated PC (contract_sim.cpp), Linux (tests/host) and
// Windows (tests/win32). The tests themselves are written once, against
// the seam.
#pragma once
#include <functional>
#include <memory>
#include <string>

// COM1 open, its interrupt handler installed by the driver, on a line
// whose far end the test holds: the simulated PC's UART, a
// pseudo-terminal, a loopback socket.
class ContractLine {
public:
    ContractLine();
    ~ContractLine();
    ContractLine(const ContractLine&) = delete;
    ContractLine& operator=(const ContractLine&) = delete;

    // The caller sends `bytes`.
    void type(const std::string& bytes);
    // What reaches the caller until `n` bytes have or `ms` have passed.
    std::string take(size_t n, int ms);

    struct Far;

private:
    std::unique_ptr<Far> far_;
};

// Before each case: the simulated PC just switched on; nothing on a host,
// where each case that binds COM1 does so in a process of its own.
void contract_setup();

// Runs `body` where the platform binds COM1 afresh: in a process of its
// own on a real host (a port binds once per process), in place on the
// simulated PC; fails where `body` had a failure.
void contract_case(const std::function<void()>& body);

// Lets the platform's time pass for about `ms` without idling (interrupts
// may be off): real time on a host; none on the simulated PC, where
// nothing happens meanwhile.
void contract_pause(int ms);

// Idles (platform_idle) until `done` or about `ms` have passed.
bool contract_idle_until(const std::function<bool()>& done, int ms);
