// Door code ends the program with exit(0). Reached by mistake inside a test
// in the test process itself, that would look like a pass: make it a
// failure instead. A child that re-runs its test (tests/support/child.h)
// is meant to end that way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
pid_t test_process;

const bool installed = [] {
    test_process = getpid();
    // Made before the handler is registered, so that it is destroyed after
    // the handler has run: static objects end in the reverse order of
    // their making, interleaved with atexit handlers.
    ::testing::UnitTest::GetInstance();
    atexit([] {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        if (getpid() == test_process && test && !getenv("KELVANE_TEST_CHILD")) {
            fprintf(stderr, "\n%s.%s ended the test process: door code called exit outside run_child\n",
                    test->test_suite_name(), test->name());
            _exit(1);
        }
    });
    return true;
}();
}  // namespace
