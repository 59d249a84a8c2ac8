// The caller's bytes on their way in on Linux: the backlog behind the
// receiver's FIFO and how fast the line is read into it. The bytes reach
// the FIFO by the model's one pacing rule (model::Uart::rx_offer: only
// what it has room for).
//
// Every byte the caller sends leaves the kernel against one allowance,
// whatever the filters make of it (a key, a telnet command, an XON, a
// broken UTF-8 sequence): 125 KB a second, RX_BURST at once, far above any
// serial line and above the door's slowest key loop (the chat, which
// echoes every key), so that no flood of any kind costs the door more than
// a small share of a core; the rest waits in the kernel. What was read
// waits behind the receiver's FIFO (RX_BACKLOG) and goes into it as the
// handler empties it, so that a flood costs one interrupt for hundreds of
// bytes, not for every sixteen. The driver's ring (1024 bytes, 1023 of
// them usable) drops what the door has not read, and a door waiting at its
// idle point may be run late on a busy machine: the receiver hands over at
// most RX_UNREAD between two of the main flow's idle waits. The ring then
// has room for them however late the door comes back to read, and for
// those of the window before that came after the door last looked at it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace linux_host {

constexpr size_t RX_BACKLOG = 8192;
constexpr size_t RX_BURST = 512;
constexpr int64_t RX_BYTES_PER_MS = 125;
constexpr size_t RX_UNREAD = 511;

struct Port;

// Room in the backlog; the caller holds p.mu.
size_t rx_space(const Port& p);
// Room for what one read of the line may bring: in the backlog, less what
// a sequence still open may add, and in the allowance unless the caller
// has gone (`gone`: nothing more can come). The caller holds p.mu.
size_t rx_readable(Port& p, bool gone = false);
// A read brought `n` bytes: they count against the allowance, whatever
// becomes of them.
void rx_spent(Port& p, size_t n);
// Microseconds until the allowance has half a burst again; 0 when it has
// something left.
int64_t rx_wait_us(const Port& p);
// A byte for the door, behind those that wait; the caller holds p.mu.
void rx_in(Port& p, uint8_t b);
// The FIFO takes what waits behind it, in order, up to RX_UNREAD since
// the main flow last waited at its idle point, and only once the driver
// has asked for the receive interrupt; the caller holds p.mu.
void rx_top_up(Port& p);
// The main flow is about to wait at its idle point: a port held back by
// RX_UNREAD (rx_gated) may go on once its thread is poked.
void rx_door_idle();

}  // namespace linux_host
