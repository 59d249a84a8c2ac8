// 8250/16450/16550 registers, as offsets from the UART's base port.
#pragma once
#include <cstdint>

// DLAB = 0
constexpr uint16_t UART_RX = 0;   // In:  receive buffer
constexpr uint16_t UART_TX = 0;   // Out: transmit holding register
constexpr uint16_t UART_IER = 1;  // Out: interrupt enable
constexpr uint8_t UART_IER_RDI = 0x01;  //   received data available
// DLAB = 1
constexpr uint16_t UART_DLL = 0;  // Out: divisor latch, low byte
constexpr uint16_t UART_DLM = 1;  // Out: divisor latch, high byte

constexpr uint16_t UART_IIR = 2;  // In:  interrupt identification
constexpr uint8_t UART_IIR_ID = 0x07;   //   bits 0-2
constexpr uint8_t UART_IIR_RDI = 0x04;  //   received data (and the 16550's FIFO time-out)
constexpr uint16_t UART_FCR = 2;  // Out: FIFO control
constexpr uint8_t UART_FCR_OFF = 0x00;
constexpr uint8_t UART_FCR_TRIGGER_1 = 0x01;   //   FIFO on, interrupt at 1 byte
constexpr uint8_t UART_FCR_TRIGGER_4 = 0x41;
constexpr uint8_t UART_FCR_TRIGGER_8 = 0x81;
constexpr uint8_t UART_FCR_TRIGGER_14 = 0xC1;

constexpr uint16_t UART_LCR = 3;  // I/O: line control
constexpr uint8_t UART_LCR_DLAB = 0x80;   //   divisor latch access
constexpr uint8_t UART_LCR_STOP2 = 0x04;  //   second stop bit
constexpr uint8_t UART_LCR_EVEN = 0x18;   //   parity enable, even
constexpr uint8_t UART_LCR_ODD = 0x08;    //   parity enable, odd

constexpr uint16_t UART_MCR = 4;  // I/O: modem control
constexpr uint8_t UART_MCR_DTR = 0x01;
constexpr uint8_t UART_MCR_RTS = 0x02;
constexpr uint8_t UART_MCR_OUT2 = 0x08;  //   the UART's interrupt line reaches the PIC

constexpr uint16_t UART_LSR = 5;  // In:  line status
constexpr uint8_t UART_LSR_DR = 0x01;    //   received data ready
constexpr uint8_t UART_LSR_THRE = 0x20;  //   transmit holding register empty

constexpr uint16_t UART_MSR = 6;  // In:  modem status
constexpr uint8_t UART_MSR_CTS = 0x10;
constexpr uint8_t UART_MSR_DCD = 0x80;

// The 8259 interrupt controllers.
constexpr uint16_t PIC_MASTER = 0x20;  // command; mask at +1
constexpr uint16_t PIC_SLAVE = 0xA0;
constexpr uint8_t PIC_EOI = 0x20;

// Flow control bytes from the caller.
constexpr uint8_t XON = 0x11;
constexpr uint8_t XOFF = 0x13;
