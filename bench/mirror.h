// The emulator a relay mirrors its stream into, as the door paints the
// sysop's screen: libvterm (bench_relay) or Kelvane's own (bench_floor).
#pragma once
#include <cstddef>

void mirror_start();
void mirror_write(const char* bytes, size_t n);
