// The local keyboard through the BIOS.
#include "console/screen.h"
#include "platform/bios.h"
#include "platform/idle.h"

int16_t scr_key_ready() { return bios_key_peek() ? 1 : 0; }

int16_t scr_get_key()
{
    while (!bios_key_peek())  // ends when a key waits
        platform_idle();
    const uint16_t key = bios_key_read();
    const int16_t ascii = int16_t(key & 0xFF);
    return ascii ? ascii : int16_t(256 + (key >> 8));
}

void scr_return_key(int16_t key) { bios_key_return(key < 256 ? uint16_t(key) : uint16_t((key - 256) << 8)); }
