// PortHold (platform/ports.h) for a platform whose every access goes out
// of line anyway: each step is its own port_in or port_out, nothing kept.
// Included by that platform's half, after port_in and port_out.
#pragma once
#include <cstdint>

class PortHold {
public:
    explicit PortHold(uint16_t base) : base_(base) {}
    uint8_t in(uint16_t reg) const { return port_in(uint16_t(base_ + reg)); }
    void out(uint16_t reg, uint8_t value) const { port_out(uint16_t(base_ + reg), value); }

private:
    uint16_t base_;
};
