// The host's fast path of the registers against the model alone: the same
// random register traffic and line events go to a port answered as the
// host answers it (from its kept memory where it can, else the model, then
// the memory brought up to date) and to a port answered by the model for
// every access; every read must give the same answer, and the same bytes
// must reach the line.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/linux/fast_regs.h"
#include "platform/model/uart.h"
#include "platform/ports.h"
#include "platform/uart_regs.h"

namespace {

constexpr size_t WIDEST = 12;  // the most one byte may become for the caller's terminal

// A port on a line whose transmit queue is FastRegs' own, as a host's is.
struct Side : model::UartLink, linux_host::FastRegs {
    const bool fixed;  // the link has no modem lines: only the hang-up changes them
    uint8_t lines = UART_MSR_CTS | UART_MSR_DSR | UART_MSR_DCD;
    std::atomic<bool> gone{false};
    size_t widest = 1;  // what the next byte may become now
    Run run;  // the accesses as one run, as PortHold makes them
    std::string sent;
    model::Uart chip{*this, 16};

    Side(bool fixed_lines, size_t limit) : fixed(fixed_lines)
    {
        line_gone = &gone;
        tx_margin = WIDEST;
        tx_limit = limit;
        linux_host::fast_refresh(*this, chip);
    }
    void line_changed(const model::LineParams&) override {}
    void modem_out_changed(uint8_t) override {}
    uint8_t modem_in() override { return gone ? uint8_t(lines & ~UART_MSR_DCD) : lines; }
    bool tx_room() override { return tx_used() + widest <= tx_limit; }
    bool tx_empty() override { return tx_used() == 0; }
    void tx(uint8_t b) override
    {
        sent += char(b);
        tx_head += 1 + b % widest;  // a byte may become several
    }
};

// As port_in and port_out of the host (and PortHold's in and out, which
// tell a THR write what the read before it saw): the kept memory where it
// answers.
uint8_t read_fast(Side& s, unsigned reg)
{
    if (const int v = s.answer(reg, s.run); v != linux_host::FastRegs::NO_ANSWER)
        return uint8_t(v);
    const uint8_t v = s.chip.read(reg);
    linux_host::fast_after_read(s, s.chip, reg, v, s.fixed);
    return v;
}

void write_fast(Side& s, unsigned reg, uint8_t v)
{
    switch (s.takes(reg, v, s.run)) {
    case linux_host::FastRegs::WRITE_NOTHING:
        return;
    case linux_host::FastRegs::WRITE_QUEUE:
        s.tx(v);
        return;
    case linux_host::FastRegs::WRITE_MODEL:
        s.chip.write(reg, v);
        linux_host::fast_after_write(s, s.chip, reg);
        return;
    }
}

// What the driver does for every byte and at its edges, more often than
// the rest of the register file.
constexpr unsigned DRIVER_READS[] = {UART_MCR, UART_MSR, UART_LSR, UART_LSR, UART_MSR, UART_RX, UART_IIR};

struct Pair {
    Side fast, model;
    std::mt19937 rng;
    unsigned pick(unsigned n) { return unsigned(rng() % n); }

    Pair(bool fixed, unsigned seed) : fast(fixed, 64), model(fixed, 64), rng(seed) {}

    // One step: a register access, or something the line or the link did.
    void step(int i)
    {
        const unsigned what = pick(100);
        if (what < 3) {  // the receiver emptied without a look at LSR
            for (unsigned n = pick(20); n > 0; n--)
                ASSERT_EQ(read_fast(fast, UART_RX), model.chip.read(UART_RX)) << "at step " << i;
        } else if (what < 40) {
            const unsigned reg = what < 30 ? DRIVER_READS[pick(std::size(DRIVER_READS))] : pick(UART_REGS);
            const uint8_t f = read_fast(fast, reg), m = model.chip.read(reg);
            ASSERT_EQ(f, m) << "read of register " << reg << " at step " << i;
        } else if (what < 75) {
            unsigned reg;
            uint8_t v;
            if (what < 55) {
                reg = UART_TX;
                v = uint8_t(rng());
            } else if (what < 65) {
                reg = UART_MCR;
                v = uint8_t(model.chip.mcr() | UART_MCR_DTR | UART_MCR_RTS | UART_MCR_OUT2);
            } else if (what < 68) {
                reg = UART_LCR;  // DLAB now and then, and the format
                v = uint8_t(pick(4) == 0 ? UART_LCR_DLAB | 3 : pick(64));
            } else if (what < 70) {
                reg = UART_IER;  // the THRE interrupt now and then
                v = uint8_t(pick(16));
            } else {
                reg = pick(UART_REGS);
                v = uint8_t(rng());
            }
            write_fast(fast, reg, v);
            model.chip.write(reg, v);
        } else {
            line_event();
        }
        ASSERT_EQ(fast.sent, model.sent) << "at step " << i;
        ASSERT_EQ(fast.tx_used(), model.tx_used()) << "at step " << i;
    }

    void line_event()
    {
        switch (pick(6)) {
        case 0: {  // the caller's bytes, as the link's thread brings them
            const unsigned n = 1 + pick(20);
            for (unsigned k = 0; k < n; k++) {
                const uint8_t b = uint8_t(rng());
                fast.chip.rx_push(b);
                model.chip.rx_push(b);
            }
            fast.rx_quiet.store(false, std::memory_order_release);
            break;
        }
        case 1:  // the transmit queue drains
        case 2: {
            const size_t n = std::min<size_t>(pick(40), fast.tx_used());
            fast.tx_tail += n;
            model.tx_tail += n;
            break;
        }
        case 3:  // the modem's lines, on a link that has them
            if (!fast.fixed) {
                const uint8_t flip = uint8_t(UART_MSR_CTS << pick(4));  // CTS, DSR, RI or DCD
                fast.lines ^= flip;
                model.lines ^= flip;
            }
            break;
        case 4:  // what a byte may become (the caller's terminal found out)
            fast.widest = model.widest = pick(3) == 0 ? WIDEST : 1 + pick(6);
            break;
        default:
            if (pick(50) == 0) {  // the hang-up: what was queued goes with the line
                fast.gone = model.gone = true;
                fast.tx_tail.store(fast.tx_head.load());
                model.tx_tail.store(model.tx_head.load());
            } else if (!fast.fixed) {  // a new line speed sizes the queue afresh (the driver's write)
                fast.tx_limit = model.tx_limit = 16 + pick(200);
                fast.run = {};
            }
        }
    }
};

struct FastRegsAgainstModel : ::testing::TestWithParam<bool> {};

TEST_P(FastRegsAgainstModel, SameAnswersForTheSameTraffic)
{
    for (unsigned seed = 1; seed <= 20; seed++) {
        Pair pair(GetParam(), seed);
        for (int i = 0; i < 20000; i++) {
            pair.step(i);
            if (HasFatalFailure()) {
                ADD_FAILURE() << "seed " << seed;
                return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Links, FastRegsAgainstModel, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithoutModemLines" : "WithModemLines"; });

// The driver's own steps for a byte, on a link without modem lines: with
// the memory up to date, none of them reaches the model.
TEST(FastRegs, TheDriversStepsForAByteAnswerFromMemory)
{
    Side s(true, 4096);
    write_fast(s, UART_MCR, UART_MCR_DTR | UART_MCR_RTS | UART_MCR_OUT2);
    read_fast(s, UART_MSR);
    write_fast(s, UART_TX, 'a');
    ASSERT_EQ(s.sent, "a");
    for (const char c : std::string("bcdefgh")) {
        const int mcr = s.answer(UART_MCR);
        ASSERT_EQ(mcr, UART_MCR_DTR | UART_MCR_RTS | UART_MCR_OUT2);
        EXPECT_EQ(s.takes(UART_MCR, uint8_t(mcr | UART_MCR_DTR)), linux_host::FastRegs::WRITE_NOTHING);
        EXPECT_EQ(s.answer(UART_MSR), UART_MSR_CTS | UART_MSR_DSR | UART_MSR_DCD);
        EXPECT_EQ(s.answer(UART_LSR), UART_LSR_THRE);
        ASSERT_EQ(s.takes(UART_TX, uint8_t(c)), linux_host::FastRegs::WRITE_QUEUE);
        write_fast(s, UART_TX, uint8_t(c));
    }
    EXPECT_EQ(s.sent, "abcdefgh");
    s.gone = true;  // the hang-up: the model answers MSR again
    EXPECT_EQ(s.answer(UART_MSR), linux_host::FastRegs::NO_ANSWER);
    EXPECT_EQ(read_fast(s, UART_MSR) & UART_MSR_DCD, 0);
}

}  // namespace
