// libFuzzer: the receive path, com_isr and the ring, under any bytes with
// XON, XOFF and a full ring. What is stored comes out whole and in order,
// a byte that finds the ring full is the one dropped, XON and XOFF are never
// stored and set the flow-control state.
#include <deque>
#include <string>

#include "platform/sim/sim.h"
#include "serial/com.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
constexpr uint8_t XON_BYTE = 0x11, XOFF_BYTE = 0x13;
constexpr unsigned char READ_ONE = 0xFE, READ_ALL = 0xFD, FLOOD = 0xFC;

std::deque<uint8_t> model;
int16_t model_xoff;

void arrive(const std::string& bytes)
{
    sim_uart_receive(bytes);
    for (const char c : bytes) {
        const uint8_t b = uint8_t(c);
        if (b == XOFF_BYTE || b == XON_BYTE) {
            model_xoff = b == XOFF_BYTE;
            continue;
        }
        model_xoff = 0;
        if (model.size() < RING_SIZE - 1)
            model.push_back(b);
    }
    fuzz_check(com.xoff_received == model_xoff, "the flow-control state");
    fuzz_check(sim_uart_pending() == 0, "bytes left in the UART");
}

void take_one()
{
    const int16_t got = com_getc();
    if (model.empty()) {
        fuzz_check(got == -1 && !com_char_ready(), "a byte from an empty ring");
        return;
    }
    fuzz_check(got == model.front(), "a byte lost or out of order");
    model.pop_front();
}
}  // namespace

// Each byte is a received byte, except READ_ONE and READ_ALL (the door takes
// one byte or all) and FLOOD (a ring's worth arrives at once). Bytes in a
// row arrive together.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    sim_door_reset();
    com_open(1);
    model.clear();
    model_xoff = 0;
    std::string burst;
    for (size_t i = 0; i <= size; i++) {
        const int op = i < size ? data[i] : READ_ALL;
        if (op != READ_ONE && op != READ_ALL && op != FLOOD) {
            burst += char(op);
            continue;
        }
        arrive(burst);
        burst.clear();
        if (op == FLOOD) {
            std::string flood;
            for (int k = 0; k < RING_SIZE + 16; k++)
                flood += char('A' + (k + i) % 26);
            arrive(flood);
        } else if (op == READ_ONE) {
            take_one();
        } else {
            while (!model.empty())
                take_one();
            take_one();
        }
    }
    return 0;
}
