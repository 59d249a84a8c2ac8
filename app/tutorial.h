// The tutorial: banner, RIPscrip detection, welcome screen, two help pages.
#pragma once
#include <cstdint>

extern int16_t rip;  // the caller's terminal answered the RIPscrip query

[[noreturn]] void show_banner();
[[noreturn]] void show_tutorial();
