// libFuzzer: any configuration file ends start-up with a message and code 1,
// or leaves the session's text fields NUL-terminated.
#include "door/config.h"
#include "door/session.h"
#include "door/startup.h"
#include "platform/sim/sim.h"
#include "tests/fuzz/fields.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    sim_door_reset();
    static std::string path = fuzz_dir() + "/DOOR.CFG";
    static char program[] = "kelvane";
    char* argv[] = {program, path.data(), nullptr};
    door_argc = 2;
    door_argv = argv;
    fuzz_write("DOOR.CFG", data, size);
    check_startup_end(fuzz_run(read_config));
    return 0;
}
