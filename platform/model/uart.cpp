// A 16550 UART. Register reads and writes with the chip's side effects, and
// the one place that decides whether it interrupts.
#include "platform/model/uart.h"

#include "platform/uart_regs.h"

namespace model {

bool Uart::dlab() const { return lcr_ & UART_LCR_DLAB; }

void Uart::reset()
{
    rx_.clear();
    ier_ = lcr_ = mcr_ = fcr_ = scr_ = dlm_ = 0;
    dll_ = uint8_t(UART_CLOCK_BPS / 9600);  // as a BIOS leaves it
    divisor_set_ = false;
    lsr_errors_ = msr_deltas_ = 0;
    // The lines as they stand are the baseline, so a carrier already up sets no delta. The
    // constructor runs this too, so the link must answer modem_in() by then.
    msr_lines_ = link_.modem_in() & UART_MSR_LINES;
    thri_ = false;
}

// The delta bits remember every change since MSR was last read.
void Uart::sample_modem()
{
    const uint8_t now = link_.modem_in() & UART_MSR_LINES;
    const uint8_t changed = now ^ msr_lines_;
    if (changed & UART_MSR_CTS)
        msr_deltas_ |= UART_MSR_DCTS;
    if (changed & UART_MSR_DSR)
        msr_deltas_ |= UART_MSR_DDSR;
    // RI counts only when it drops: the start of a ring leaves no delta, its end does.
    if ((changed & UART_MSR_RI) && !(now & UART_MSR_RI))
        msr_deltas_ |= UART_MSR_TERI;
    if (changed & UART_MSR_DCD)
        msr_deltas_ |= UART_MSR_DDCD;
    msr_lines_ = now;
}

uint8_t Uart::lsr()
{
    uint8_t v = lsr_errors_;
    if (!rx_.empty())
        v |= UART_LSR_DR;
    if (link_.tx_room())
        v |= UART_LSR_THRE;
    if (link_.tx_empty())
        v |= UART_LSR_TEMT;
    return v;
}

uint8_t Uart::msr()
{
    sample_modem();
    const uint8_t v = uint8_t(msr_lines_ | msr_deltas_);
    msr_deltas_ = 0;
    return v;
}

// The highest-priority cause that is enabled: line status, received data,
// transmitter empty, modem status.
uint8_t Uart::iir()
{
    const uint8_t fifo = (fcr_ & UART_FCR_ENABLE) ? UART_IIR_FIFO : 0;
    if ((ier_ & UART_IER_RLSI) && lsr_errors_)
        return uint8_t(fifo | UART_IIR_RLSI);
    if ((ier_ & UART_IER_RDI) && !rx_.empty())
        return uint8_t(fifo | UART_IIR_RDI);
    // A full transmitter only holds this cause back: thri_ stays set and is reported once the link
    // has room.
    if ((ier_ & UART_IER_THRI) && thri_ && link_.tx_room())
        return uint8_t(fifo | UART_IIR_THRI);
    // Sampling moves a change into msr_deltas_, so one noticed while polling for an interrupt is
    // still there for the MSR read.
    if (ier_ & UART_IER_MSI) {
        sample_modem();
        if (msr_deltas_)
            return uint8_t(fifo | UART_IIR_MSI);
    }
    return uint8_t(fifo | UART_IIR_NO_INT);
}

// Asks iir() directly instead of going through read(), so polling does not acknowledge a pending
// THRE interrupt.
bool Uart::interrupt_due()
{
    return (mcr_ & UART_MCR_OUT2) && (iir() & UART_IIR_NO_INT) == 0;
}

void Uart::rx_push(uint8_t b)
{
    if (rx_.size() >= rx_fifo_) {
        lsr_errors_ |= UART_LSR_OE;
        return;
    }
    rx_.push_back(b);
}

// With 14 of 16 places filled, an offer of 5 bytes takes 2; a full receiver takes 0.
size_t Uart::rx_offer(const uint8_t* b, size_t n)
{
    const size_t take = n < rx_room() ? n : rx_room();
    rx_.insert(rx_.end(), b, b + take);
    return take;
}

LineParams Uart::line() const
{
    const unsigned divisor = unsigned(dll_ | (dlm_ << 8));
    char parity = 'N';
    if (lcr_ & UART_LCR_PARITY) {
        static const char kinds[4] = {'O', 'E', 'M', 'S'};
        // EPAR adds 1 and SPAR adds 2 to the index: neither gives 'O', SPAR alone 'M', both 'S'.
        parity = kinds[((lcr_ & UART_LCR_EPAR) ? 1 : 0) | ((lcr_ & UART_LCR_SPAR) ? 2 : 0)];
    }
    // A latch never written, or holding 0, gives bps 0, which also keeps the division from a zero
    // divisor.
    return {divisor_set_ && divisor ? UART_CLOCK_BPS / long(divisor) : 0, 5 + (lcr_ & UART_LCR_WLEN), parity,
            (lcr_ & UART_LCR_STOP2) ? 2 : 1};
}

uint8_t Uart::read(unsigned reg)
{
    switch (reg) {
    case UART_RX:
        if (dlab())
            return dll_;
        // An empty receiver gives 0 and leaves rx_taken_ alone, so a handler that reads with
        // nothing queued still counts as having taken nothing.
        if (rx_.empty())
            return 0;
        {
            const uint8_t b = rx_.front();
            rx_.pop_front();
            rx_taken_++;
            return b;
        }
    case UART_IER:
        return dlab() ? dlm_ : ier_;
    case UART_IIR: {
        const uint8_t v = iir();
        // Only a THRE cause actually reported is cleared; one hidden behind received data stays
        // pending for a later read.
        if ((v & UART_IIR_ID) == UART_IIR_THRI)
            thri_ = false;  // reading IIR acknowledges THRE
        return v;
    }
    case UART_LCR:
        return lcr_;
    case UART_MCR:
        return mcr_;
    case UART_LSR: {
        const uint8_t v = lsr();
        lsr_errors_ = 0;
        return v;
    }
    case UART_MSR:
        return msr();
    default:
        return scr_;
    }
}

void Uart::write(unsigned reg, uint8_t v)
{
    switch (reg) {
    case UART_TX:
        if (dlab()) {
            dll_ = v;
            divisor_set_ = true;
        } else {
            thri_ = false;
            if (link_.tx_room())
                link_.tx(v);  // a full transmitter loses the byte, as the chip would
        }
        break;
    case UART_IER:
        if (dlab()) {
            dlm_ = v;
            divisor_set_ = true;
        } else {
            // Only the step from off to on arms it, so the old ier_ is tested before it is
            // overwritten.
            if ((v & UART_IER_THRI) && !(ier_ & UART_IER_THRI))
                thri_ = true;  // enabling it with THR empty interrupts at once
            ier_ = v & UART_IER_MASK;
        }
        break;
    case UART_FCR:
        fcr_ = v;
        break;
    case UART_LCR: {
        // The speed takes effect when the latch closes; the format at once.
        const bool leaving_dlab = dlab() && !(v & UART_LCR_DLAB);
        // Both tests need the old LCR and line() needs the new one, so the store sits between
        // them. Going from 0x83 to 0x03 closes the latch and tells the link once.
        const bool format_change = (v & UART_LCR_FORMAT) != (lcr_ & UART_LCR_FORMAT);
        lcr_ = v;
        if (leaving_dlab || format_change)
            link_.line_changed(line());
        break;
    }
    case UART_MCR: {
        const uint8_t old = mcr_;
        mcr_ = v & UART_MCR_MASK;
        if (mcr_ != old)
            link_.modem_out_changed(mcr_);
        break;
    }
    case UART_SCR:
        scr_ = v;
        break;
    default:
        break;  // LSR and MSR are read-only
    }
}

}  // namespace model
