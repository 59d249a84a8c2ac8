/*
 * Defines the per-thread interrupt state and the abort that reports a mismatched pair on stderr.
 */
#include "platform/real_hosts/interrupt_pairs.h"

#include <cstdio>
#include <cstdlib>

namespace real_hosts {

// Constant-initialised, so inline users in other files need no first-use check.
constinit thread_local InterruptState interrupt_state = INTERRUPTS_ON;

void interrupt_misuse(const char* what)
{
    fprintf(stderr, "kelvane: %s\n", what);
    abort();
}

}  // namespace real_hosts
