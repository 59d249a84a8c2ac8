// Adapter detection and the CGA timing that keeps writes from snowing.
#include "console/screen.h"

#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/ports.h"

namespace {
constexpr uint8_t EGA_NONE = 0x10;

bool is_text_mode(uint8_t mode) { return mode == 2 || mode == 3 || mode == 7; }
}  // namespace

ScreenState screen = {1, SEG_COLOUR, -1, -1, 7, 0};

void screen_reset() { screen = ScreenState{1, SEG_COLOUR, -1, -1, 7, 0}; }

void scr_init()
{
    if (!is_text_mode(bios_video_mode()))
        bios_set_video_mode(3);
    bios_set_page(0);
    if (bios_ega_info() != EGA_NONE)
        return;  // EGA or VGA: no snow, colour buffer
    if (bios_video_mode() == 7)
        screen.video_segment = SEG_MONO;
    else
        screen.snow_free = 0;
}

int scr_cell_offset(int16_t row, int16_t col) { return (row - 1) * SCR_ROW_BYTES + (col - 1) * 2; }

// Waits for vertical retrace, then turns the signal off: a bulk copy done
// with the display dark cannot snow. A retrace comes within 17 ms.
void scr_video_off()
{
    while (!(port_in(CGA_STATUS) & CGA_STATUS_VRETRACE)) {
    }
    port_out(CGA_MODE, CGA_MODE_BLANKED);
}

void scr_video_on() { port_out(CGA_MODE, bios_crt_mode_byte()); }

// Writes one cell at the start of a horizontal retrace. Interrupts stay off
// from the first status read to the write, or the window would be missed.
void scr_timed_write(uint8_t* cell, const uint8_t* bytes, int n)
{
    cpu_disable();
    while (port_in(CGA_STATUS) & CGA_STATUS_HRETRACE) {
    }
    while (!(port_in(CGA_STATUS) & CGA_STATUS_HRETRACE)) {
    }
    for (int i = 0; i < n; i++)
        cell[i] = bytes[i];
    cpu_enable();
}
