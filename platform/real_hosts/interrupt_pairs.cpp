#include "platform/real_hosts/interrupt_pairs.h"

#include <cstdio>
#include <cstdlib>

namespace real_hosts {

constinit thread_local bool interrupts_off = false;
constinit thread_local bool in_handler = false;

void interrupt_misuse(const char* what)
{
    fprintf(stderr, "kelvane: %s\n", what);
    abort();
}

}  // namespace real_hosts
