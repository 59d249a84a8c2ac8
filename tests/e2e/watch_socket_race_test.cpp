// A group's run directory is written by every member of the group. One who
// keeps putting a link where a root door's watch socket goes must never
// have the door change the file that the link names.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/door_run.h"
#include "tests/support/files.h"

namespace {

constexpr gid_t SYSOPS_GID = 100;  // the run directory's group
constexpr uid_t MEMBER_UID = 1;    // a member of it, not the door's user
constexpr int STARTS = 100;        // the old door lost about one start in five

// A child that never returns: `body` runs until it is killed.
template <typename Body>
pid_t spawn(Body body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

class RacingMember : public ::testing::TestWithParam<mode_t> {
protected:
    TempDir dir;
    std::string run() const { return dir.path() + "/run"; }
    std::string target() const { return dir.path() + "/target"; }

    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "a member of another user id needs root";
        chmod(dir.path().c_str(), 0755);
        dir.write("DOOR.SYS", door_sys("COM1:", "2400", "GR", "45", "3"));
        dir.write("door.cfg", "GAP\n" + dir.path() + "\nSysop Sam\nThe Board\n0\n");
        dir.write("target", "root's own\n");
        ASSERT_EQ(chmod(target().c_str(), 0600), 0);
        ASSERT_EQ(::mkdir(run().c_str(), 0700), 0);
        ASSERT_EQ(chown(run().c_str(), 0, SYSOPS_GID), 0);
        ASSERT_EQ(chmod(run().c_str(), GetParam()), 0);
    }

    // The member's loop: a link to the target, renamed over the socket's name.
    pid_t member()
    {
        const std::string run_dir = run(), to = target();
        return spawn([&] {
            if (setgroups(0, nullptr) != 0 || setgid(SYSOPS_GID) != 0 || setuid(MEMBER_UID) != 0 ||
                chdir(run_dir.c_str()) != 0)
                _exit(2);
            for (;;) {
                unlink(".x");
                if (symlink(to.c_str(), ".x") == 0)
                    rename(".x", "node3");
            }
        });
    }

    // A root door in the group, its caller on a socket as standard input
    // and output, whose other end the test holds until `*hold` is closed.
    pid_t door(int* hold)
    {
        int line[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0)
            return -1;
        const std::string where = dir.path(), run_dir = run();
        const pid_t pid = spawn([&] {
            const gid_t sysops = SYSOPS_GID;
            const int err = open((where + "/door.err").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (setgroups(1, &sysops) != 0 || chdir(where.c_str()) != 0 || err < 0 || dup2(line[0], 0) < 0 ||
                dup2(line[0], 1) < 0 || dup2(err, 2) < 0)
                _exit(2);
            setenv("KELVANE_RUN_DIR", run_dir.c_str(), 1);
            setenv("KELVANE_COM1", "stdio", 1);
            execl(KELVANE_BIN, "kelvane", "door.cfg", static_cast<char*>(nullptr));
        });
        close(line[0]);
        *hold = line[1];
        return pid;
    }

    // The door's exit code, within ten seconds (killed after).
    static int ended(pid_t pid)
    {
        for (int i = 0; i < 1000; i++) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        stop(pid);
        return -1;
    }

    bool target_untouched(std::string* what) const
    {
        struct stat st;
        if (lstat(target().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            *what = "the target is gone";
            return false;
        }
        char now[80];
        snprintf(now, sizeof now, "the target is now mode %o, user %u, group %u", unsigned(st.st_mode & 07777),
                 unsigned(st.st_uid), unsigned(st.st_gid));
        *what = now;
        return (st.st_mode & 07777) == 0600 && st.st_uid == 0 && st.st_gid == 0;
    }
};

TEST_P(RacingMember, NeverHasTheDoorChangeTheFileItsLinkNames)
{
    const pid_t racer = member();
    std::string what;
    int start = 0;
    for (; start < STARTS && target_untouched(&what); start++) {
        int hold = -1;
        const pid_t d = door(&hold);
        ASSERT_GT(d, 0);
        // The socket is placed before the caller's first byte; the door is
        // then killed outright, its socket left for the next to replace.
        pollfd p = {hold, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 10000), 1) << "the door said nothing";
        stop(d);
        close(hold);
    }
    stop(racer);
    EXPECT_TRUE(target_untouched(&what)) << what << ", after " << start << " starts";

    // Unraced, the socket is the group's: 0660, in the directory's group.
    unlink((run() + "/node3").c_str());
    int hold = -1;
    const pid_t d = door(&hold);
    struct stat st = {};
    for (int i = 0; i < 1000 && (lstat((run() + "/node3").c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(S_ISSOCK(st.st_mode)) << dir.read("door.err");
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(st.st_gid, SYSOPS_GID);
    close(hold);
    EXPECT_EQ(ended(d), 0);
    EXPECT_NE(lstat((run() + "/node3").c_str(), &st), 0) << "the socket goes with the door";
}

// As the README sets it up (setgid, the group's), and without the setgid
// bit, where the door gives the socket its group itself.
INSTANTIATE_TEST_SUITE_P(RunDirectory, RacingMember, ::testing::Values(02770, 0770), [](const auto& info) {
    return std::string(info.param == 02770 ? "setgid" : "plain");
});

}  // namespace
