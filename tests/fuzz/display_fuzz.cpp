// libFuzzer: door_display_file on any file with any keys, from the caller
// and the sysop, and the caller's carrier lost at any time: it returns or the
// door ends with code 0, and the local screen stays in its buffer.
#include <algorithm>
#include <string>

#include "door/display.h"
#include "door/input.h"
#include "door/session.h"
#include "platform/sim/sim.h"
#include "serial/com.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
std::string path;
void show() { fuzz_check(door_display_file(path.c_str()) == 0, "the file not closed"); }
}  // namespace

// The first byte says how many of the next bytes are keys: 0xF0-0xFF a
// sysop's function key, 0xEF the carrier lost a tenth of a second later per
// key before it, anything else a caller's byte. The rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    sim_door_reset();
    door.baud_rate = 2400;
    door.com_port = 1;
    com_open(1);
    const size_t keys = size ? std::min<size_t>(data[0], size - 1) : 0;
    std::string caller;
    for (size_t i = 1; i <= keys; i++) {
        const unsigned char k = data[i];
        if (k >= 0xF0)
            sim_push_key(uint16_t((0x3B + (k - 0xF0)) << 8));  // F1 upwards
        else if (k == 0xEF)
            sim_at(int64_t(i) * 100, [] { sim_uart_set_dcd(false); });
        else
            caller += char(k);
    }
    sim_uart_receive(caller);
    // The chat the sysop opens with F10 lasts until the sysop's Escape: the
    // caller hangs up after ten minutes at the latest, or an input without
    // the Escape would chat for ever.
    sim_at(600000, [] { sim_uart_set_dcd(false); });
    path = fuzz_write("SCREEN.ANS", data + (size ? 1 + keys : 0), size ? size - 1 - keys : 0);
    const int code = fuzz_run(show);
    fuzz_check(code == -1 || code == 0, "the door ended with a code other than 0");
    fuzz_check(sim_guards_intact(), "written outside the text buffer");
    return 0;
}
