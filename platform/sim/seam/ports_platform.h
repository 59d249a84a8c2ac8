// The simulated PC's half of the port services (platform/ports.h): every
// access goes out of line to the model, which logs it.
#pragma once
#include <cstdint>

uint8_t port_in(uint16_t addr);
void port_out(uint16_t addr, uint8_t value);

#include "platform/port_hold_plain.h"
