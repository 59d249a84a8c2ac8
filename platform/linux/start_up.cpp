// What waits for the end of start-up: the rest of the signal handlers, and
// the heap's pages that start-up used and gave back (the drop file's and
// the configuration's buffers, a directory's listing), which a session
// waiting for hours would otherwise keep.
#include "platform/linux/start_up.h"

#include <malloc.h>

#include "platform/linux/signals.h"

namespace linux_host {
namespace {
bool done = false;
}  // namespace

void start_up_over()
{
    if (done)
        return;
    done = true;
    signals_finish();
    malloc_trim(0);
}

bool start_up_done() { return done; }

}  // namespace linux_host
