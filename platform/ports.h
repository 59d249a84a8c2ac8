// I/O ports: the UARTs of COM1-4, the two interrupt controllers and the CGA
// status and mode-control ports.
//
// A port with nothing behind it reads 0xFF and ignores writes, as on a PC.
// A COM port's UART is bound to its link when it is first touched; a link
// that cannot be opened leaves the UART absent.
#pragma once
#include <cstddef>
#include <cstdint>

uint8_t port_in(uint16_t addr);
void port_out(uint16_t addr, uint8_t value);

// Opens the link behind COMn (1-4) now, so that start-up can refuse a dead
// line. Returns 1 when the link is usable; else 0, with the device's name
// and the environment variable that names it written to `device` and `var`
// (NUL-terminated, cut to the sizes given).
int port_link_open(int com, char* device, size_t device_size, char* var, size_t var_size);
