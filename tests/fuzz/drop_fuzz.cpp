// libFuzzer: any drop file of one family (DROP_READER, DROP_FILE) ends
// start-up with the reader's message and code 1, or fills the session with
// every text field NUL-terminated and the file closed.
#include <algorithm>
#include <string>

#include "door/text.h"
#include "dropfiles/dropfiles.h"
#include "platform/sim/sim.h"
#include "tests/fuzz/fields.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    sim_door_reset();
    copy_text(door.drop_path, (fuzz_dir() + "\\").c_str(), DOOR_TEXT);
#ifdef DROP_SECOND_FILE
    // The first byte says how much of the rest is the first file.
    const size_t first = size ? std::min<size_t>(data[0], size - 1) : 0;
    const unsigned char* rest = size ? data + 1 : data;
    fuzz_write(DROP_FILE, rest, first);
    fuzz_write(DROP_SECOND_FILE, rest + first, size ? size - 1 - first : 0);
#else
    fuzz_write(DROP_FILE, data, size);
#endif
    check_startup_end(fuzz_run(DROP_READER));
    return 0;
}
