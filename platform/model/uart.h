// A 16550 UART: its registers, receive FIFO and status, with the read and
// write side effects of the chip. It knows nothing of termios, threads or
// files: its line is a UartLink, and whoever runs it serialises the calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/model/uart_link.h"

namespace model {

class Uart {
public:
    // `rx_fifo`: bytes the receiver holds before a further one overruns.
    Uart(UartLink& link, size_t rx_fifo) : link_(link), rx_fifo_(rx_fifo) { reset(); }

    void reset();  // as at power-on
    uint8_t read(unsigned reg);
    void write(unsigned reg, uint8_t v);

    // The UART's interrupt output, as it reaches the controller (OUT2).
    bool interrupt_due();

    // The receiver: bytes from the line. Beyond the FIFO, a byte is lost
    // and LSR reports an overrun.
    void rx_push(uint8_t b);
    // The pacing rule of every line, as a backend takes only what its
    // device can receive: the receiver is offered `n` bytes and takes, in
    // order, only what it has room for; the rest stays with the line. No
    // byte offered is ever lost to an overrun. Returns how many it took.
    size_t rx_offer(const uint8_t* b, size_t n);
    size_t rx_count() const { return rx_.size(); }
    size_t rx_room() const { return rx_.size() < rx_fifo_ ? rx_fifo_ - rx_.size() : 0; }
    void rx_clear() { rx_.clear(); }
    // Bytes read from RBR since power-on: whether a handler took any.
    size_t rx_taken() const { return rx_taken_; }

    uint8_t ier() const { return ier_; }
    uint8_t lcr() const { return lcr_; }
    uint8_t mcr() const { return mcr_; }
    // A line error waits in LSR until it is read.
    bool line_error() const { return lsr_errors_ != 0; }

private:
    bool dlab() const;
    uint8_t iir();
    uint8_t lsr();
    uint8_t msr();
    void sample_modem();
    LineParams line() const;

    UartLink& link_;
    size_t rx_fifo_;
    std::deque<uint8_t> rx_;
    size_t rx_taken_ = 0;
    uint8_t ier_, lcr_, mcr_, fcr_, scr_, dll_, dlm_;
    bool divisor_set_;  // until the driver writes it, the line keeps its speed
    uint8_t lsr_errors_;  // kept until LSR is read
    uint8_t msr_lines_, msr_deltas_;  // deltas kept until MSR is read
    bool thri_;  // THRE interrupt pending until IIR reports it or THR is written
};

}  // namespace model
