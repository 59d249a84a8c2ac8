// Runs host code in a child process of its own, for what binds once per
// process (a COM port's link): the child's expectations decide its code.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

template <class F>
void in_child(F body)
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(60);  // a hang is a failure, not a stuck suite
        body();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's expectations failed (see above)";
}
