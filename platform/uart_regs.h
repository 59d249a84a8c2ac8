// The 8250/16450/16550 UART and the 8259 interrupt controllers: register
// offsets from the UART's base port and their bits, as the data sheet lays
// them out. Shared by the driver and by every model of the hardware.
#pragma once
#include <cstdint>

// Where the four COM ports' UARTs are decoded.
constexpr uint16_t COM1_BASE = 0x3F8;
constexpr uint16_t COM2_BASE = 0x2F8;
constexpr uint16_t COM3_BASE = 0x3E8;
constexpr uint16_t COM4_BASE = 0x2E8;
constexpr uint16_t COM_BASES[4] = {COM1_BASE, COM2_BASE, COM3_BASE, COM4_BASE};
// The standard interrupt line of each: COM1 and COM3 on IRQ 4, COM2 and
// COM4 on IRQ 3.
constexpr int16_t COM_IRQS[4] = {4, 3, 4, 3};

// DLAB = 0
constexpr uint16_t UART_RX = 0;   // In:  receive buffer
constexpr uint16_t UART_TX = 0;   // Out: transmit holding register
constexpr uint16_t UART_IER = 1;  // I/O: interrupt enable
constexpr uint8_t UART_IER_RDI = 0x01;   //   received data available
constexpr uint8_t UART_IER_THRI = 0x02;  //   transmit holding register empty
constexpr uint8_t UART_IER_RLSI = 0x04;  //   receiver line status
constexpr uint8_t UART_IER_MSI = 0x08;   //   modem status
constexpr uint8_t UART_IER_MASK = 0x0F;  //   the bits an 8250-family UART keeps
// DLAB = 1
constexpr uint16_t UART_DLL = 0;  // I/O: divisor latch, low byte
constexpr uint16_t UART_DLM = 1;  // I/O: divisor latch, high byte
constexpr long UART_CLOCK_BPS = 115200;  // the speed of divisor 1; a speed's divisor is this / speed

constexpr uint16_t UART_IIR = 2;  // In:  interrupt identification
constexpr uint8_t UART_IIR_NO_INT = 0x01;  //   no interrupt pending
constexpr uint8_t UART_IIR_ID = 0x07;      //   bits 0-2, highest priority first:
constexpr uint8_t UART_IIR_RLSI = 0x06;    //     receiver line status
constexpr uint8_t UART_IIR_RDI = 0x04;     //     received data (and the 16550's FIFO time-out)
constexpr uint8_t UART_IIR_THRI = 0x02;    //     transmit holding register empty
constexpr uint8_t UART_IIR_MSI = 0x00;     //     modem status
constexpr uint8_t UART_IIR_FIFO = 0xC0;    //   FIFOs enabled (16550A)
constexpr uint16_t UART_FCR = 2;  // Out: FIFO control
constexpr uint8_t UART_FCR_ENABLE = 0x01;
constexpr uint8_t UART_FCR_OFF = 0x00;
constexpr uint8_t UART_FCR_TRIGGER_1 = 0x01;   //   FIFO on, interrupt at 1 byte
constexpr uint8_t UART_FCR_TRIGGER_4 = 0x41;
constexpr uint8_t UART_FCR_TRIGGER_8 = 0x81;
constexpr uint8_t UART_FCR_TRIGGER_14 = 0xC1;

constexpr uint16_t UART_LCR = 3;  // I/O: line control
constexpr uint8_t UART_LCR_DLAB = 0x80;   //   divisor latch access
constexpr uint8_t UART_LCR_SBC = 0x40;    //   set break
constexpr uint8_t UART_LCR_SPAR = 0x20;   //   stick parity
constexpr uint8_t UART_LCR_EPAR = 0x10;   //   even parity select
constexpr uint8_t UART_LCR_PARITY = 0x08; //   parity enable
constexpr uint8_t UART_LCR_STOP2 = 0x04;  //   second stop bit (1.5 with 5 data bits)
constexpr uint8_t UART_LCR_WLEN = 0x03;   //   word length - 5
constexpr uint8_t UART_LCR_EVEN = 0x18;   //   parity enable, even
constexpr uint8_t UART_LCR_ODD = 0x08;    //   parity enable, odd
constexpr uint8_t UART_LCR_FORMAT = 0x3F; //   the bits that make the line's format

constexpr uint16_t UART_MCR = 4;  // I/O: modem control
constexpr uint8_t UART_MCR_DTR = 0x01;
constexpr uint8_t UART_MCR_RTS = 0x02;
constexpr uint8_t UART_MCR_OUT1 = 0x04;
constexpr uint8_t UART_MCR_OUT2 = 0x08;  //   the UART's interrupt line reaches the PIC
constexpr uint8_t UART_MCR_LOOP = 0x10;
constexpr uint8_t UART_MCR_MASK = 0x1F;  //   the bits an 8250-family UART keeps

constexpr uint16_t UART_LSR = 5;  // In:  line status
constexpr uint8_t UART_LSR_DR = 0x01;    //   received data ready
constexpr uint8_t UART_LSR_OE = 0x02;    //   overrun: a byte was lost (cleared by reading LSR)
constexpr uint8_t UART_LSR_PE = 0x04;    //   parity error
constexpr uint8_t UART_LSR_FE = 0x08;    //   framing error
constexpr uint8_t UART_LSR_BI = 0x10;    //   break received
constexpr uint8_t UART_LSR_THRE = 0x20;  //   transmit holding register empty
constexpr uint8_t UART_LSR_TEMT = 0x40;  //   transmitter empty: everything sent
constexpr uint8_t UART_LSR_ERRORS = UART_LSR_OE | UART_LSR_PE | UART_LSR_FE | UART_LSR_BI;

constexpr uint16_t UART_MSR = 6;  // In:  modem status
constexpr uint8_t UART_MSR_DCTS = 0x01;  //   CTS changed        } cleared by
constexpr uint8_t UART_MSR_DDSR = 0x02;  //   DSR changed        } reading MSR
constexpr uint8_t UART_MSR_TERI = 0x04;  //   RI went off        }
constexpr uint8_t UART_MSR_DDCD = 0x08;  //   DCD changed        }
constexpr uint8_t UART_MSR_CTS = 0x10;
constexpr uint8_t UART_MSR_DSR = 0x20;
constexpr uint8_t UART_MSR_RI = 0x40;
constexpr uint8_t UART_MSR_DCD = 0x80;
constexpr uint8_t UART_MSR_LINES = 0xF0;   //   the four input lines
constexpr uint8_t UART_MSR_DELTAS = 0x0F;  //   their change bits

constexpr uint16_t UART_SCR = 7;  // I/O: scratch register
constexpr uint16_t UART_REGS = 8;  // registers a UART decodes from its base

// COM1-4 as 0-3, decoded as the cards' address lines do: the eight
// registers above a base; -1 for any other address.
constexpr int com_index(uint16_t addr)
{
    for (int i = 0; i < 4; i++) {
        if ((addr & ~(UART_REGS - 1)) == COM_BASES[i])
            return i;
    }
    return -1;
}

// The 8259 interrupt controllers.
constexpr uint16_t PIC_MASTER = 0x20;  // command; mask at +1
constexpr uint16_t PIC_SLAVE = 0xA0;
constexpr uint16_t PIC_MASK = 1;       // the mask register's offset
constexpr uint8_t PIC_EOI = 0x20;      // non-specific end of interrupt
constexpr uint8_t PIC_EOI_SPECIFIC = 0x60;  // + the line: end of that line
constexpr int PIC_CASCADE = 2;         // the master's line the slave is wired to
constexpr int PIC_LINES = 8;           // lines per controller
constexpr uint8_t PIC_MASTER_VECTOR = 0x08;  // vector of IRQ 0
constexpr uint8_t PIC_SLAVE_VECTOR = 0x70;   // vector of IRQ 8
// The vector the controllers give IRQ `irq` (0-15).
constexpr uint8_t irq_vector(int irq)
{
    return uint8_t(irq < PIC_LINES ? PIC_MASTER_VECTOR + irq : PIC_SLAVE_VECTOR + irq - PIC_LINES);
}

// Flow control bytes from the caller.
constexpr uint8_t XON = 0x11;
constexpr uint8_t XOFF = 0x13;
