// The UART driver at register level on the simulated PC.
#include <vector>

#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/ports.h"
#include "tests/support/sim_fixture.h"

namespace {

using Log = std::vector<PortAccess>;
// Runs the serial driver on the simulated PC and judges it by the port accesses it makes as well
// as by its results. Port reads, port writes and interrupt-flag changes land in one log, so a
// whole driver call can be compared step by step. Bytes given to sim_uart_receive reach the ring
// through the driver's interrupt handler, and com_getc takes them from there; sim_uart_sent shows
// what com_putc got out. Where set-up would clutter the log, it is cleared just before the call
// under test. Events planned with sim_at happen while com_putc is waiting.
PortAccess in(uint16_t a, uint8_t v) { return {false, a, v}; }
PortAccess out(uint16_t a, uint8_t v) { return {true, a, v}; }
// Interrupt-flag changes are logged as writes to the pseudo-address SIM_CPU, 0 for off and 1 for
// on, which is how their place among the port accesses can be checked.
const PortAccess cli = {true, SIM_CPU, 0};
const PortAccess sti = {true, SIM_CPU, 1};

// Its address is what counts: it marks the vector before com_open, so the tests can see it saved
// on open and put back on close.
void no_handler() {}

class Com : public SimTest {};

TEST_F(Com, OpenSequence)
{
    cpu_set_vector(0x0C, no_handler);
    com_open(1);
    // The vector, modem and mask changes belong between cli and sti. 0x0B is DTR (1), RTS (2) and
    // OUT2 (8); IRQ 4 is bit 0x10, and clearing it turns the mask 0xB8 into 0xA8.
    const Log want = {
        in(0x3F8, 0), in(0x3FA, 0x01),  // stale byte and interrupt indication
        cli,
        in(0x3FC, 0x00), out(0x3FC, 0x0B),  // DTR, RTS, OUT2
        out(0x3F9, 0x01),                   // receive interrupt only
        in(0x21, 0xB8), out(0x21, 0xA8),    // IRQ 4 unmasked
        sti,
        out(0x3FA, 0xC1),                   // FIFO at 14 bytes
    };
    EXPECT_EQ(sim_port_log(), want);
    EXPECT_EQ(com.is_open, 1);
    EXPECT_EQ(com.base_port, 0x3F8);
    EXPECT_EQ(com.vector, 0x0C);
    EXPECT_EQ(com.saved_vector, no_handler);
    EXPECT_EQ(cpu_get_vector(0x0C), com_isr);
    EXPECT_EQ(com.irq_mask, 0x10);
    EXPECT_EQ(com.pic_base, 0x20);
}

TEST_F(Com, CloseSequenceLeavesDtrOn)
{
    cpu_set_vector(0x0C, no_handler);
    com_open(1);
    sim_clear_port_log();
    com_close();
    // Undoes the open one bit at a time, keeping the other bits as read: 0xA8 with 0x10 set is
    // 0xB8 again, and MCR goes from 0x0B to 0x03 without OUT2, then to 0x01 without RTS.
    const Log want = {
        out(0x3FA, 0x00),                  // FIFO off
        cli,
        in(0x21, 0xA8), out(0x21, 0xB8),   // IRQ masked again
        out(0x3F9, 0x00),                  // IER 0
        in(0x3FC, 0x0B), out(0x3FC, 0x03), // OUT2 off
        sti,
        in(0x3FC, 0x03), out(0x3FC, 0x01), // RTS off, DTR stays
    };
    EXPECT_EQ(sim_port_log(), want);
    EXPECT_EQ(cpu_get_vector(0x0C), no_handler) << "the old vector is back";
    EXPECT_EQ(com.is_open, 0);
    sim_clear_port_log();
    com_close();
    com_open(0);
    com_configure(2400, 8, 0, 1);
    EXPECT_TRUE(sim_port_log().empty()) << "closed port, port 0 and a closed configure do nothing";
}

// An irq of 0 selects the port's usual line, 4 for ports 1 and 3 and 3 for ports 2 and 4. The
// vector is 0x08 + irq below 8 and 0x70 + irq - 8 from there on, so IRQ 10 gives 0x72, with mask
// bit 1 << 2 on the second controller.
struct PortCase {
    int port, irq;
    uint16_t base, vector, pic, mask;
};
class ComPorts : public SimTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(ComPorts, TableAndNonstandardIrq)
{
    const PortCase& c = GetParam();
    // com_open picks the line from door.irq, so it must be set before the open.
    door.irq = int16_t(c.irq);
    com_open(int16_t(c.port));
    EXPECT_EQ(com.base_port, c.base);
    EXPECT_EQ(com.vector, c.vector);
    EXPECT_EQ(com.pic_base, c.pic);
    EXPECT_EQ(com.irq_mask, c.mask);
    EXPECT_EQ(com.on_slave_pic, c.pic == 0xA0);
    EXPECT_EQ(cpu_get_vector(uint8_t(c.vector)), com_isr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ComPorts, ::testing::Values(
    PortCase{1, 0, 0x3F8, 0x0C, 0x20, 0x10}, PortCase{2, 0, 0x2F8, 0x0B, 0x20, 0x08},
    PortCase{3, 0, 0x3E8, 0x0C, 0x20, 0x10}, PortCase{4, 0, 0x2E8, 0x0B, 0x20, 0x08},
    PortCase{2, 5, 0x2F8, 0x0D, 0x20, 0x20}, PortCase{1, 7, 0x3F8, 0x0F, 0x20, 0x80},
    PortCase{3, 10, 0x3E8, 0x72, 0xA0, 0x04}, PortCase{1, 15, 0x3F8, 0x77, 0xA0, 0x80}),
    [](const auto& info) {
        return "COM" + std::to_string(info.param.port) + "_irq" + std::to_string(info.param.irq);
    });

TEST_F(Com, Irq10OnTheSecondController)
{
    door.irq = 10;
    // The simulated card and door.irq must name the same line, or the handler would be installed
    // on a vector the card doesn't raise.
    sim_uart_set_irq(10);
    com_open(1);
    bool unmasked = false;
    for (const PortAccess& a : sim_port_log())
        unmasked |= a.out && a.addr == 0xA1 && a.value == (0xFF & ~0x04);
    EXPECT_TRUE(unmasked);
    sim_clear_port_log();
    sim_uart_receive("A");
    // Looked at before com_getc, while the handler's accesses are the newest in the log. A line of
    // the second controller is in service on both, so both need an end of interrupt.
    const Log& log = sim_port_log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], out(0xA0, 0x20)) << "end of interrupt to the second controller";
    EXPECT_EQ(log.back(), out(0x20, 0x20)) << "then to the first";
    EXPECT_EQ(com_getc(), 'A');
}

TEST_F(Com, ConfigureWritesDivisorThenFormat)
{
    com_open(1);
    sim_clear_port_log();
    com_configure(2400, 8, 0, 1);
    // 115200 / 2400 is 48, or 0x30. While LCR holds 0x80, 0x3F8 is the divisor latch and not the
    // data register, so a receive interrupt in that window would read the divisor as a byte; hence
    // the cli around it.
    const Log want = {
        cli, in(0x3FB, 0x00), out(0x3FB, 0x80), out(0x3F8, 0x30), out(0x3F9, 0x00), out(0x3FB, 0x00), sti,
        cli, out(0x3FB, 0x03), sti,
    };
    EXPECT_EQ(sim_port_log(), want);
}

struct LineCase {
    int32_t speed;
    int16_t bits, parity, stop;
    int dll, dlm, lcr;  // -1: not written
};
class ComLine : public SimTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ComLine, DivisorAndLcr)
{
    const LineCase& c = GetParam();
    com_open(1);
    // Puts a known 0x03 in LCR, so that a refused format, such as 9 data bits, can be recognised
    // by this value being kept.
    com_set_format(8, 0, 1);
    sim_clear_port_log();
    com_configure(c.speed, c.bits, c.parity, c.stop);
    int dll = -1, dlm = -1;
    // 0x3F8 and 0x3F9 are also the data register and IER, so a write there counts as a divisor
    // byte only while the latest LCR write has DLAB set.
    bool dlab = false;
    for (const PortAccess& a : sim_port_log()) {
        if (!a.out)
            continue;
        if (a.addr == 0x3FB)
            dlab = a.value & 0x80;
        if (dlab && a.addr == 0x3F8)
            dll = a.value;
        if (dlab && a.addr == 0x3F9)
            dlm = a.value;
    }
    EXPECT_EQ(dll, c.dll);
    EXPECT_EQ(dlm, c.dlm);
    // The last LCR write is the format (or the kept LCR when the format is refused).
    int last_lcr = -1;
    for (const PortAccess& a : sim_port_log())
        if (a.out && a.addr == 0x3FB)
            last_lcr = a.value;
    EXPECT_EQ(last_lcr, c.lcr);
}

// 300 bit/s needs the divisor 384, 0x0180, and so tests the high byte. Speed 0 leaves the divisor
// alone and changes just the format.
INSTANTIATE_TEST_SUITE_P(Cases, ComLine, ::testing::Values(
    LineCase{2400, 8, 0, 1, 0x30, 0x00, 0x03}, LineCase{300, 8, 0, 1, 0x80, 0x01, 0x03},
    LineCase{38400, 8, 0, 1, 3, 0, 0x03}, LineCase{57600, 8, 0, 1, 2, 0, 0x03},
    LineCase{115200, 8, 0, 1, 1, 0, 0x03}, LineCase{230400, 8, 0, 1, 0, 0, 0x03},
    LineCase{0, 7, 1, 1, -1, -1, 0x1A}, LineCase{0, 8, 2, 2, -1, -1, 0x0F},
    LineCase{0, 5, 0, 1, -1, -1, 0x00}, LineCase{9600, 9, 0, 1, 12, 0, 0x03},
    LineCase{9600, 8, 3, 1, 12, 0, 0x03}, LineCase{9600, 8, 0, 3, 12, 0, 0x03}),
    [](const auto& info) {
        const LineCase& c = info.param;
        return "speed" + std::to_string(c.speed) + "_bits" + std::to_string(c.bits) + "_parity" +
               std::to_string(c.parity) + "_stop" + std::to_string(c.stop);
    });

TEST_F(Com, RingKeepsOrderAndWraps)
{
    com_open(1);
    EXPECT_EQ(com_getc(), -1);
    EXPECT_EQ(com_char_ready(), 0);
    sim_uart_receive("\xff");
    EXPECT_EQ(com_getc(), 255) << "0xFF is a byte, not the empty mark";
    std::string sent;
    // 700 bytes fit in the ring at once, so nothing is dropped within a round. The shift by round
    // gives each round a different text, which would expose bytes left over from the one before.
    for (int round = 0; round < 3; round++) {  // head and tail wrap past 1023
        std::string chunk;
        for (int i = 0; i < 700; i++)
            chunk += char('a' + (i + round) % 26);
        sim_uart_receive(chunk);
        std::string got;
        while (com_char_ready())
            got += char(com_getc());
        EXPECT_EQ(got, chunk);
    }
    // The first byte and three rounds of 700 make 2101 steps, two full turns of 1024 plus 53.
    // Equal head and tail mean an empty ring.
    EXPECT_EQ(ring.head, (1 + 2100) % 1024);
    EXPECT_EQ(ring.tail, ring.head);
}

TEST_F(Com, FullRingDropsTheNewByte)
{
    com_open(1);
    std::string chunk;
    // 1023 is the most the ring can hold: one of its 1024 slots stays free, because a full ring
    // with head equal to tail would look empty.
    for (int i = 0; i < 1023; i++)
        chunk += char('A' + i % 26);
    sim_uart_receive(chunk);
    EXPECT_EQ(com_char_ready(), 1);
    sim_uart_receive("XYZ");  // no room: dropped, the ring stays consistent
    std::string got;
    while (com_char_ready())
        got += char(com_getc());
    EXPECT_TRUE(got == chunk) << got.size() << " bytes";
    sim_uart_receive("after");
    got.clear();
    while (com_char_ready())
        got += char(com_getc());
    EXPECT_EQ(got, "after");
}

TEST_F(Com, XonXoffAreFlowControlNotData)
{
    com_open(1);
    sim_uart_receive("a\x13");
    EXPECT_EQ(com.xoff_received, 1);
    // The literal is split because a hex escape takes in every hex digit after it: "\x11b" would
    // be one escape, not XON and 'b'. The 'c' behind the second XOFF is what clears xoff_received.
    sim_uart_receive("\x11" "b\x13" "c");
    EXPECT_EQ(com.xoff_received, 0) << "any other byte releases XOFF too";
    std::string got;
    while (com_char_ready())
        got += char(com_getc());
    EXPECT_EQ(got, "abc");
    EXPECT_EQ(sim_uart_pending(), 0u) << "bytes behind XON/XOFF come with a further interrupt";
}

TEST_F(Com, InterruptWaitsWhileDisabledOrMasked)
{
    com_open(1);
    cpu_disable();
    sim_uart_receive("q");
    EXPECT_EQ(com_char_ready(), 0) << "interrupts off: the byte waits in the UART";
    cpu_enable();
    EXPECT_EQ(com_getc(), 'q');
    port_out(0x21, 0xFF);
    sim_uart_receive("r");
    EXPECT_EQ(com_char_ready(), 0);
    // 0xA8 is the mask com_open left, with IRQ 4 open. The request is still pending, so the byte
    // is delivered on this write with no new reception.
    port_out(0x21, 0xA8);
    EXPECT_EQ(com_getc(), 'r');
}

// XOFF holds com_putc until XON, any other byte, or carrier loss.
struct XoffCase {
    const char* name;
    const char* release;  // received at 1 s; empty: carrier drops instead
};
class ComXoff : public SimTest, public ::testing::WithParamInterface<XoffCase> {};

TEST_P(ComXoff, PutcWaitsForRelease)
{
    com_open(1);
    sim_uart_receive("\x13");
    const std::string release = GetParam().release;
    // Has to be planned before com_putc, which doesn't return until the release. The lambda runs
    // later, so it holds its own copy of the string.
    sim_at(1000, [release] {
        if (release.empty())
            sim_uart_set_dcd(false);
        else
            sim_uart_receive(release);
    });
    // Carrier loss ends the XOFF wait but not the send: in that case too the byte goes out and is
    // returned.
    EXPECT_EQ(com_putc('X'), 'X');
    EXPECT_GE(sim_now_ms(), 1000) << "held until the release";
    EXPECT_EQ(sim_uart_sent(), "X");
    if (release == "k") {
        EXPECT_EQ(com_getc(), 'k') << "the releasing byte is data too";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ComXoff,
    ::testing::Values(XoffCase{"xon", "\x11"}, XoffCase{"other_byte", "k"}, XoffCase{"carrier_lost", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A caller who took nothing for a whole time-out is not waited for again.
TEST_F(Com, CtsTimeoutAfter2160TicksLeavesTheLineDead)
{
    com_open(1);
    sim_uart_set_cts(false);
    const uint16_t t0 = bios_ticks();
    EXPECT_EQ(com_putc('X'), 0);
    // The 16-bit subtraction stays right even if the tick counter wraps during the wait. At about
    // 18.2 ticks a second, 2160 ticks are just under two minutes.
    EXPECT_EQ(uint16_t(bios_ticks() - t0), 2160);
    EXPECT_EQ(sim_uart_sent(), "") << "nothing reaches the transmit register";
    // DCD was not touched in this test, so the 0 comes from the time-out that the driver
    // remembers.
    EXPECT_EQ(com_carrier(), 0) << "as gone as a caller who hung up";
    sim_uart_set_cts(true);
    const uint16_t t1 = bios_ticks();
    EXPECT_EQ(com_putc('Y'), 0);
    EXPECT_EQ(bios_ticks(), t1) << "given up at once";
    EXPECT_EQ(sim_uart_sent(), "");
    com_close();
    com_open(1);
    EXPECT_EQ(com_putc('Z'), 'Z') << "a new open is a new line";
}

TEST_F(Com, StuckTransmitterSharesTheBudget)
{
    com_open(1);
    sim_uart_set_cts(false);
    // The wait for CTS uses about 18 ticks and leaves some 2142 for the transmitter. A separate
    // budget for each wait would end near 2178.
    sim_at(1000, [] { sim_uart_set_cts(true); });  // about 18 ticks of CTS wait
    sim_uart_set_stuck(true);
    const uint16_t t0 = bios_ticks();
    EXPECT_EQ(com_putc('X'), 0);
    EXPECT_EQ(uint16_t(bios_ticks() - t0), 2160) << "one budget for both waits";
    EXPECT_EQ(sim_uart_sent(), "");
}

// The register steps of one byte, in their order, whatever it waits for:
// MCR read and written back with DTR, RTS and OUT2; MSR for CTS; MSR for
// carrier only while an XOFF holds; LSR for THRE; THR between cli and sti.
// A wait repeats its own look (a run of the same access, values aside);
// the interrupt of a received byte comes in between.
struct StepsCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*set_up)();
    std::vector<PortAccess> steps;  // runs of one access as one, read values left out
};

// Carries the value 0 to match runs_of, which clears the values of reads.
PortAccess look(uint16_t a) { return {false, a, 0}; }

// The log with each run of one access as one, and read values left out.
Log runs_of(const Log& log)
{
    Log r;
    // Taken by value so that it can be changed without touching the log. Clearing read values
    // first lets polls that saw different status bits fall into one run; writes keep theirs.
    for (PortAccess a : log) {
        if (!a.out)
            a.value = 0;
        if (r.empty() || !(r.back() == a))
            r.push_back(a);
    }
    return r;
}

class ComSteps : public SimTest, public ::testing::WithParamInterface<StepsCase> {};

TEST_P(ComSteps, EachByteTakesTheDriversStepsInOrder)
{
    com_open(1);
    GetParam().set_up();
    // Cleared after set_up, so the interrupt that brought in the XOFF isn't counted among the
    // steps of the byte.
    sim_clear_port_log();
    EXPECT_EQ(com_putc('a'), 'a');
    EXPECT_EQ(runs_of(sim_port_log()), GetParam().steps);
    EXPECT_EQ(sim_uart_sent(), "a");
}

INSTANTIATE_TEST_SUITE_P(Cases, ComSteps, ::testing::Values(
    StepsCase{"ready", [] {},
              {look(0x3FC), out(0x3FC, 0x0B), look(0x3FE), look(0x3FD), cli, out(0x3F8, 'a'), sti}},
    StepsCase{"cts_low",
              [] {
                  sim_uart_set_cts(false);
                  // sim_at takes a point in simulated time, not a delay, hence the current time is
                  // added. The repeated MSR looks shrink to one, so the steps match those of the
                  // ready case.
                  sim_at(sim_now_ms() + 300, [] { sim_uart_set_cts(true); });
              },
              {look(0x3FC), out(0x3FC, 0x0B), look(0x3FE), look(0x3FD), cli, out(0x3F8, 'a'), sti}},
    StepsCase{"transmitter_busy",
              [] {
                  sim_uart_set_stuck(true);
                  sim_at(sim_now_ms() + 300, [] { sim_uart_set_stuck(false); });
              },
              {look(0x3FC), out(0x3FC, 0x0B), look(0x3FE), look(0x3FD), cli, out(0x3F8, 'a'), sti}},
    StepsCase{"xoff_then_xon",
              [] {
                  sim_uart_receive("\x13");
                  // The XON arrives during the MSR polling, so the handler's reads of IIR and data
                  // and its end of interrupt appear between the MSR and LSR looks.
                  sim_at(sim_now_ms() + 500, [] { sim_uart_receive("\x11"); });
              },
              {look(0x3FC), out(0x3FC, 0x0B), look(0x3FE), look(0x3FA), look(0x3F8), out(0x20, 0x20), look(0x3FD),
               cli, out(0x3F8, 'a'), sti}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Com, PutcRaisesTheModemLinesAndCarrierReadsDcd)
{
    com_open(1);
    // Drops DTR, RTS and OUT2 behind the driver's back. Entry 0 of the log is then com_putc's read
    // of MCR, and entry 1 the write that raises them again.
    port_out(0x3FC, 0x00);
    sim_clear_port_log();
    com_putc('a');
    EXPECT_EQ(sim_port_log()[1], out(0x3FC, 0x0B));
    com_send_string("bc");
    EXPECT_EQ(sim_uart_sent(), "abc");
    EXPECT_EQ(com_carrier(), 1);
    sim_uart_set_dcd(false);
    EXPECT_EQ(com_carrier(), 0);
}

}  // namespace
