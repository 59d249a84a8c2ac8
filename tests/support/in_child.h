// Runs host code in a child process of its own, for what binds once per
// process (a COM port's link): POSIX only, as the host tests are.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

constexpr int CHILD_CAME_BACK = 90;

// Forks and runs `body` in the child; a body that comes back ends the
// child with the code `back` gives. The child's wait status.
template <class F, class B>
int child_status(F body, B back)
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(60);  // a hang is a failure, not a stuck suite
        body();
        _exit(back());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Runs `body` in a child of its own (host tests: a link binds once per
// process) and expects it to come back without a failed expectation. A
// child that ends the program from inside the body (door code calling
// exit) fails too.
template <class F>
void in_child(F body)
{
    const int status = child_status(body, [] { return ::testing::Test::HasFailure() ? 1 : CHILD_CAME_BACK; });
    ASSERT_TRUE(WIFEXITED(status)) << "the child died";
    EXPECT_EQ(WEXITSTATUS(status), CHILD_CAME_BACK) << "the child's expectations failed (see above) or it ended early";
}

// The same for a body that is to end the program through exit, because
// what the exit handlers do is the point: it must end so, with code 0.
template <class F>
void in_child_to_exit(F body)
{
    const int status = child_status(body, [] { return CHILD_CAME_BACK; });
    ASSERT_TRUE(WIFEXITED(status)) << "the child died";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's expectations failed (see above) or it did not exit";
}
