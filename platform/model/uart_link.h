// The line behind a UART: what the model asks of it and tells it. One
// implementation per kind of link (a serial device, a pseudo-terminal, the
// simulated PC's scripted line); received bytes and hang-up come back
// through the model's rx_push and the DCD bit of modem_in.
#pragma once
#include <cstdint>

namespace model {

struct LineParams {
    long bps;       // exactly, from the divisor; 0: the speed is not changed
    int data_bits;  // 5-8
    char parity;    // 'N', 'O', 'E', 'M' (mark) or 'S' (space)
    int stop_bits;  // 1 or 2
    bool operator==(const LineParams&) const = default;
};

class UartLink {
public:
    virtual ~UartLink() = default;
    // The divisor latch or the format in LCR changed.
    virtual void line_changed(const LineParams& p) = 0;
    // MCR's DTR, RTS, OUT1 and OUT2 changed (the UART_MCR_* bits).
    virtual void modem_out_changed(uint8_t mcr) = 0;
    // CTS, DSR, RI and DCD now, as the UART_MSR_* line bits.
    virtual uint8_t modem_in() = 0;
    // The transmitter takes another byte (THRE), and has sent all (TEMT).
    virtual bool tx_room() = 0;
    virtual bool tx_empty() = 0;
    virtual void tx(uint8_t b) = 0;
};

}  // namespace model
