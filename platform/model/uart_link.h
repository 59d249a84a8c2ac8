// The line behind a UART: what the model asks of it and tells it. One
// implementation per kind of link (a serial device, a pseudo-terminal, the
// simulated PC's scripted line); received bytes and hang-up come back
// through the model's rx_push and the DCD bit of modem_in.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/uart_regs.h"

namespace model {

struct LineParams {
    long bps;       // exactly, from the divisor; 0: the speed is not changed
    int data_bits;  // 5-8
    char parity;    // 'N', 'O', 'E', 'M' (mark) or 'S' (space)
    int stop_bits;  // 1 or 2
    bool operator==(const LineParams&) const = default;
};

// In-band flow control, as an enhanced 16550's: the caller's XOFF holds
// the transmitter, and XON or any other byte lets it go, by the driver's
// own rule for its flag. Every line keeps one: it tells it the last of the
// caller's bytes as they arrive (a run of XON and XOFF counts as its last),
// and hands the far side nothing of the door's bytes while it holds. Read
// from any thread.
class XoffHold {
public:
    void heard(uint8_t last) { held_.store(last == XOFF, std::memory_order_relaxed); }
    // The line is gone: nothing is held for a caller who has left.
    void let_go() { held_.store(false, std::memory_order_relaxed); }
    bool load(std::memory_order order = std::memory_order_relaxed) const { return held_.load(order); }
    explicit operator bool() const { return load(); }

private:
    std::atomic<bool> held_{false};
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
