// The Linux host keeps the seam's contracts that only it has the parts
// for (those of every platform are tests/contract's): a link whose
// hang-up is seen while output runs, a terminal given back even by a
// crash, and an idle that sleeps while a key seen waits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <fcntl.h>
#include <csignal>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/idle.h"
#include "serial/com.h"
#include "tests/support/child.h"
#include "tests/support/in_child.h"
#include "tests/support/com1_pty.h"
#include "tests/support/pty.h"

namespace {

// The caller hangs up while the door sends as fast as the line takes it:
// the link thread notes the hang-up while the driver writes (a race the
// ThreadSanitizer build would report), and carrier reads lost.
TEST(HostContract, HangUpWhileSending)
{
    in_child([] {
        PtyPair pty;
        open_com1(pty);
        std::thread caller([&] {
            pty.read_for(0.3);
            pty.hang_up();
        });
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (com_carrier() && std::chrono::steady_clock::now() < give_up)
            com_putc('x');
        caller.join();
        EXPECT_EQ(com_carrier(), 0);
        com_close();
    });
}

constexpr char KEYPAD_ON[] = "\x1b[?1h\x1b=";  // xterm's smkx: the take-over is done

// A door on its own sysop's terminal: `body` runs in a child whose standard
// input and output are the slave of `term`, taken over at its first screen
// write; `typed` is typed once it is. Returns what the terminal received and
// the child's wait status; `after` is the slave's modes once the child has
// ended.
std::string on_terminal(PtyPair& term, const std::function<void()>& body, int* status, termios* before,
                        termios* after, const std::string& typed = "")
{
    const int slave = open(term.slave.c_str(), O_RDWR | O_NOCTTY);
    const winsize size = {25, 80, 0, 0};
    ioctl(term.master, TIOCSWINSZ, &size);
    tcgetattr(slave, before);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        setenv("TERM", "xterm-256color", 1);
        alarm(30);
        bios_text_buffer(0xB800)[0] = 'K';
        bios_set_cursor(0, 1);  // the first screen write takes the terminal over
        dos_delay(10);          // painted
        body();
        _exit(0);
    }
    std::string out;
    bool typed_yet = typed.empty();
    while (waitpid(pid, status, WNOHANG) == 0) {
        out += term.read_for(0.1);
        if (!typed_yet && out.find(KEYPAD_ON) != std::string::npos) {
            term.write_all(typed);
            typed_yet = true;
        }
    }
    out += term.read_for(0.1);
    tcgetattr(slave, after);
    close(slave);
    return out;
}

// A door that has taken the terminal over and then aborts.
TEST(HostContract, CrashGivesTheTerminalBack)
{
    PtyPair term;
    int status;
    termios before, after;
    const std::string out = on_terminal(term, [] { abort(); }, &status, &before, &after);
    ASSERT_TRUE(WIFSIGNALED(status));
    const size_t keypad_on = out.find(KEYPAD_ON);
    ASSERT_NE(keypad_on, std::string::npos) << "the terminal was taken over";
    EXPECT_NE(out.find("\x1b[?1l\x1b>", keypad_on), std::string::npos) << "keypad mode left";
    EXPECT_NE(out.find("\x1b[?1049l", keypad_on), std::string::npos) << "alternate screen left";
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "echo and line editing back";
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// A key seen once is no news: idle with it still waiting sleeps until the
// next whole second instead of coming back at once.
TEST(HostContract, IdleSleepsWhileAKeySeenWaits)
{
    PtyPair term;
    int status;
    termios before, after;
    on_terminal(
        term,
        [] {
            while (!bios_key_peek())
                platform_idle();
            platform_idle();  // to a whole second, or at once as the key's news
            for (int i = 0; i < 2; i++) {
                DosTime t0, t1;  // the second it sleeps to is the time of day's
                dos_get_time(&t0);
                platform_idle();
                dos_get_time(&t1);
                if (t1.second == t0.second)
                    _exit(3);  // came back within the second: a spin
            }
            if (!bios_key_peek())
                _exit(4);
        },
        &status, &before, &after, "k");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: idle came back at once with the key waiting";
}

// An idle with nothing to report ends once the time of day reads its next
// second: a check made after it sees the new second, never the old one for
// a whole second more. (Ending at the system clock's second instead fails
// on a machine whose two clocks round apart; which way they round is the
// machine's, not the test's.)
TEST(HostContract, IdleEndsAtTheTimeOfDaysNextSecond)
{
    in_child([] {
        DosTime t;
        dos_get_time(&t);
        for (int seconds = 0; seconds < 3;) {
            const uint8_t before = t.second;
            const auto t0 = std::chrono::steady_clock::now();
            platform_idle();
            dos_get_time(&t);
            if (t.second != before) {
                seconds++;
                continue;
            }
            EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(5))
                << "a wait for the second ended in the second before it";
        }
    });
}

}  // namespace
