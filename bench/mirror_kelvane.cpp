// The relay's mirror in Kelvane's own emulator, the window's 23 rows
// scrolling: the floor under the door's display, its emulator and nothing
// of the driver.
#include "bench/mirror.h"
#include "console/ansi.h"
#include "console/screen.h"

void mirror_start()
{
    scr_fill(1, 1, 25, 80, ' ', 7);
    scr_set_cursor(23, 1);
}

void mirror_write(const char* bytes, size_t n)
{
    for (size_t i = 0; i < n; i++)
        ansi_local_putc(static_cast<unsigned char>(bytes[i]));
}
