// The door's one thread (a port's) reads the line and runs the interrupt
// handler: a few buffers deep, it needs nothing like the 8 MiB a thread is
// given by default, and the little it allocates is not worth an arena of
// its own (64 MiB of address space and its dirty pages in every waiting
// door): it shares the main one.
#include "platform/linux/small_threads.h"

#include <malloc.h>
#include <pthread.h>

namespace linux_host {
namespace {
// The sanitizers' frames are several times larger (GCC says so by a macro,
// clang by a feature).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZED 1
#endif
#endif
#ifdef SANITIZED
constexpr size_t THREAD_STACK = size_t(2) << 20;
#else
constexpr size_t THREAD_STACK = size_t(128) << 10;  // the deepest path uses about a fifth of it
#endif
}  // namespace

void small_threads()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    mallopt(M_ARENA_MAX, 1);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return;
    if (pthread_attr_setstacksize(&attr, THREAD_STACK) == 0)
        pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
}

}  // namespace linux_host
