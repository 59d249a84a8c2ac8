// The relay's mirror in libvterm: an 80 x 25 screen in memory, CP437 bytes.
#include "bench/mirror.h"

extern "C" {
#include <vterm.h>
}

namespace {
VTerm* vt;  // for the whole run: the relay ends with its process
}

void mirror_start()
{
    vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0);
    vterm_screen_reset(vterm_obtain_screen(vt), 1);
}

void mirror_write(const char* bytes, size_t n) { vterm_input_write(vt, bytes, n); }
