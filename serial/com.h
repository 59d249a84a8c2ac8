// The serial port driver: one 8250-family UART, interrupt-driven reception
// into a ring, polled transmission with CTS and XON/XOFF flow control.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/cpu.h"

constexpr int RING_SIZE = 1024;
constexpr int COM_TICK_BUDGET = 2160;  // about 119 s of CTS and transmitter waits

struct ComPort {
    uint16_t base_port;
    uint16_t vector;
    isr_fn saved_vector;
    uint16_t pic_base;
    uint16_t irq_mask;
    int16_t on_slave_pic;
    std::atomic<int16_t> xoff_received;  // written by com_isr only
    std::atomic<uint16_t> xoff_count;    // XOFFs received, by com_isr: each holds the line afresh
    int16_t is_open;
    int16_t timed_out;  // a byte found no taker for a whole time-out: the line is dead
};

// One producer (com_isr) and one consumer (com_getc): no lock.
struct ReceiveRing {
    uint8_t data[RING_SIZE];
    std::atomic<uint16_t> head;  // com_isr stores here
    std::atomic<uint16_t> tail;  // com_getc takes from here
};

extern ComPort com;
extern ReceiveRing ring;
void com_reset();

void com_open(int16_t port);
void com_close();
void com_configure(int32_t speed, int16_t data_bits, int16_t parity, int16_t stop_bits);
void com_set_speed(int32_t speed);
void com_set_format(int16_t data_bits, int16_t parity, int16_t stop_bits);
void com_set_fifo(int16_t level);
int16_t com_getc();
int16_t com_char_ready();
int16_t com_putc(int16_t ch);
void com_send_string(const char* s);
int16_t com_carrier();
void com_isr();
