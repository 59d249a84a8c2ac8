// The seam's contract tests (tests/contract) on Windows: COM1 on a
// loopback socket, each case in a process of its own.
#include <winsock2.h>
#include <windows.h>

#include "platform/idle.h"
#include "tests/contract/contract_line.h"
#include "tests/win32/com1_socket.h"

struct ContractLine::Far {
    Com1Socket line;
};

ContractLine::ContractLine() : far_(std::make_unique<Far>()) {}

ContractLine::~ContractLine() = default;

void ContractLine::type(const std::string& bytes) { far_->line.type(bytes); }

std::string ContractLine::take(size_t n, int ms) { return far_->line.take_until(n, unsigned(ms)); }

void contract_setup() {}

void contract_case(const std::function<void()>& body) { in_own_process(body); }

void contract_pause(int ms) { Sleep(DWORD(ms)); }

bool contract_idle_until(const std::function<bool()>& done, int ms)
{
    const ULONGLONG until = GetTickCount64() + ULONGLONG(ms);
    while (!done() && GetTickCount64() < until)
        platform_idle();
    return done();
}
