// libFuzzer: any byte stream through the local emulator keeps the cursor in
// rows 1-23, columns 1-80, and writes nothing outside the text buffer.
#include <cstdio>
#include <cstdlib>

#include "console/ansi.h"
#include "console/screen.h"
#include "platform/sim/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    sim_reset();
    screen_reset();
    ansi_state_reset();
    scr_fill(1, 1, 25, 80, ' ', 7);
    scr_set_cursor(1, 1);
    for (size_t i = 0; i < size; i++) {
        ansi_local_putc(data[i]);
        int row, col;
        sim_cursor(&row, &col);
        if (row < 1 || row > 23 || col < 1 || col > 80 || ansi_state.esc_len >= ANSI_ESC_BUF ||
            screen.fg_color > 15 || screen.bg_color > 15) {
            fprintf(stderr, "cursor %d,%d esc_len %d after byte %zu\n", row, col, ansi_state.esc_len, i);
            abort();
        }
    }
    if (!sim_guards_intact())
        abort();
    return 0;
}
