// The door's local screen at a chosen point, as a picture's source: runs
// the door on the simulated PC with the configuration and drop file of the
// current directory, scripted keys and caller, and writes the text
// buffer (character and attribute for each of 80 x 25 cells, which is
// exactly the BIN format of ANSI art) to a file.
//   kelvane-screenshot help1|keys|help2|chat CONFIG-FILE OUT.bin
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "app/tutorial.h"
#include "door/session.h"
#include "door/startup.h"
#include "door/text.h"
#include "platform/bios.h"
#include "platform/keys.h"
#include "platform/sim/sim.h"

namespace {
const char* out_path;

[[noreturn]] void shoot()
{
    FILE* f = fopen(out_path, "wb");
    const bool ok = f && fwrite(sim_text(0xB800), 1, TEXT_BYTES, f) == size_t(TEXT_BYTES);
    if (f && fclose(f) != 0)
        _exit(1);
    _exit(ok ? 0 : 1);  // not through exit: the door's handler would clear the screen
}

// Typed as a sysop types, a key every 100 ms: the keyboard holds only 15.
void type(int64_t at_ms, const char* text)
{
    for (const char* c = text; *c; c++, at_ms += 100) {
        const char ch = *c;
        sim_at(at_ms, [ch] { sim_push_key(bios_key(scan_of_key(ch), uint8_t(ch))); });
    }
}

// The virtual clock's seconds at which each step comes: the RIPscrip query
// and a page at the line's speed are long over by then.
bool script(const char* point)
{
    constexpr int64_t AT_PROMPT = 8000;
    if (strcmp(point, "help1") == 0) {
        sim_at(AT_PROMPT, shoot);
    } else if (strcmp(point, "keys") == 0) {
        sim_at(AT_PROMPT, [] { sim_push_key(bios_key(SCAN_HOME)); });
        sim_at(AT_PROMPT + 1000, shoot);
    } else if (strcmp(point, "help2") == 0) {
        sim_at(AT_PROMPT, [] { sim_uart_receive(" "); });
        sim_at(2 * AT_PROMPT, shoot);
    } else if (strcmp(point, "chat") == 0) {
        sim_at(AT_PROMPT, [] { sim_push_key(bios_key(SCAN_F10)); });
        type(AT_PROMPT + 1000, "Hello Jane, this is your sysop. Found LHA yet?\r");
        sim_at(AT_PROMPT + 7000, [] { sim_uart_receive("Yes, LHA213.EXE is in the files area. Thanks!\r"); });
        sim_at(AT_PROMPT + 10000, shoot);
    } else {
        return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: kelvane-screenshot help1|keys|help2|chat CONFIG-FILE OUT.bin\n");
        return 2;
    }
    out_path = argv[3];
    sim_reset();
    if (!script(argv[1])) {
        fprintf(stderr, "kelvane-screenshot: no such point: %s\n", argv[1]);
        return 2;
    }
    static char* args[] = {argv[0], argv[2], nullptr};
    door_argc = 2;
    door_argv = args;
    door_init();
    copy_text(door.door_name, "Kelvane v" KELVANE_VERSION, DOOR_TEXT);
    show_banner();
}
