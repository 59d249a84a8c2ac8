// The soak: many remote sessions at once, each the real door with a caller
// on its own pseudo-terminal walking the tutorial with random think times,
// XOFF and XON, floods, and hang-ups at random points, for a given time.
// Every session must end with code 0 and the right console line, the
// caller's byte stream must be exactly the expected one (or its beginning,
// for a hang-up), and no door's anonymous memory may grow across its session.
//
//     soak KELVANE-BINARY [SESSIONS [SECONDS [SEED]]]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <random>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/door_run.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/tutorial_stream.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string PROMPT = "Press any key to Continue...";
// The whole stream a caller should receive, in order. A completed walk must match it byte for
// byte, and a hang-up is checked against its beginning, so any change to the tutorial's output has
// to be matched by the stream_ helpers.
const std::string FULL = stream_banner(true) + stream_help1("Sysop Sam", true) + stream_continue(true) +
                         stream_help2(true) + stream_continue(true) + stream_closing(true);

// Shared by all caller threads. The counters are atomic, so sessions add to them without a lock;
// report only keeps failure lines from mixing. max_rss_kb and rss_growth_kb are maxima, not sums,
// and growth starts at 0, so a shrinking door leaves it alone.
struct Totals {
    std::atomic<long> sessions{0}, hang_ups{0}, floods{0}, holds{0}, to_caller{0}, from_caller{0};
    std::atomic<long> failures{0}, cpu_us{0}, max_rss_kb{0}, rss_growth_kb{0};
    std::mutex report;
} totals;

// Set by main before any thread starts and only read afterwards, hence no lock.
std::string bin;

// Returns -1 when the process is gone or its status has no RssAnon line, so callers must test for
// a positive value before using it.
long rss_kb(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (f >> key) {
        if (key == "RssAnon:") {  // heap and stack: code paged in is no growth
            long kb = 0;
            f >> kb;
            return kb;
        }
        // Drops the rest of the line, so that the next extraction reads a key and not a value.
        f.ignore(1 << 12, '\n');
    }
    return -1;
}

std::string visible(const std::string& s)
{
    std::string v;
    for (const char c : s) {
        // The cast matters where char is signed: a byte from 0x80 up would be negative and print
        // with extra hex digits. ESC comes out as \x1b.
        if (uint8_t(c) < 32 || uint8_t(c) > 126) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", uint8_t(c));
            v += hex;
        } else {
            v += c;
        }
    }
    return v;
}

// Records the failure and lets the session go on, so one session can count several times in the
// total.
void fail(int id, const std::string& why)
{
    totals.failures++;
    std::lock_guard<std::mutex> lock(totals.report);
    fprintf(stderr, "session %d: %s\n", id, why.c_str());
}

// One caller, start to end.
void session(int id, std::mt19937& rng)
{
    TempDir dir;
    PtyPair caller;
    dir.mkdir("Node1");
    dir.write("Node1/door.sys", door_sys("COM1:", "38400"));
    const std::string cfg = dir.write("door.cfg", "gap\n" + dir.path() + "/node1\nSysop Sam\nThe Board\n0\n");
    const std::string console = dir.path() + "/console";
    const std::string device = "KELVANE_COM1=" + caller.slave;

    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no terminal: the door keeps its screen in memory
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        // putenv keeps the pointer instead of copying the text; device stays alive in the child
        // until exec replaces the process.
        putenv(const_cast<char*>(device.c_str()));
        execl(bin.c_str(), bin.c_str(), cfg.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit skips the exit handlers and stdio buffers inherited
        // from the parent, and the nonzero code makes the session fail below.
        _exit(127);
    }

    auto pause = [&rng](int max_ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, max_ms)(rng)));
    };
    auto chance = [&rng](int percent) { return std::uniform_int_distribution<int>(1, 100)(rng) <= percent; };
    std::string got;
    // Searches everything received so far, so text that came earlier counts at once. All that is
    // read stays in got, because the final comparison needs the stream without gaps.
    auto until = [&](const std::string& text) {
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (got.find(text) == std::string::npos && Clock::now() < end) {
            const std::string more = caller.read_for(0.5);
            got += more;
        }
        return got.find(text) != std::string::npos;
    };

    // Where the caller hangs up, if at all: 0 never, 1-4 a point of the walk.
    const int hang_up_at = chance(25) ? std::uniform_int_distribution<int>(1, 4)(rng) : 0;
    long sent = 0;
    bool flooded = false;  // the flood's further keys may answer the second prompt too
    long rss_first = -1, rss_last = -1;
    bool ok = true;
    // Odd steps wait for a prompt, even ones answer it. The hang-up comes before its step's work:
    // with hang_up_at 3 the caller answers the first prompt and drops the line without waiting for
    // the second.
    for (int step = 1; step <= 4 && ok; step++) {
        if (step == hang_up_at) {
            if (step == 1)
                until("\x1b[");  // the door has the line: a hang-up, not a missing device
            pause(500);
            caller.hang_up();
            totals.hang_ups++;
            break;
        }
        if (step == 1 || step == 3) {
            // XOFF goes out before the wait for the prompt, so it can stop output still under way.
            // Both control bytes count as sent.
            if (chance(30)) {  // holds the door's output a while
                caller.write_all("\x13");
                pause(1500);
                caller.write_all("\x11");
                sent += 2;
                totals.holds++;
            }
            // Both prompts have the same text and got still holds the first one, so the second is
            // searched for together with the words before it. PROMPT alone would match at once.
            ok = until(step == 1 ? PROMPT : "tutorial!\n\r\n\r\x1b[0;1;37;40m" + PROMPT);
            if (!ok)
                fail(id, "no prompt " + std::to_string(step) + " within 30 s");
            // Both readings are taken at a prompt, where the door waits for a key, so they compare
            // like with like. A hang-up before step 4 may leave rss_last, or both, at -1.
            if (step == 1)
                rss_first = rss_kb(pid);
            else
                rss_last = rss_kb(pid);
        } else {
            pause(2000);  // thinks
            if (chance(20)) {  // keys and more keys: the first answers
                const std::string flood(size_t(std::uniform_int_distribution<int>(1, 4000)(rng)), 'f');
                caller.write_all(flood);
                sent += long(flood.size());
                flooded = true;
                totals.floods++;
            } else {
                caller.write_all("\r");
                sent++;
            }
        }
    }
    if (ok && hang_up_at == 0 && !until("\x1b[0;37;40m"))
        fail(id, "no end of the tutorial");

    // The door ends by itself; a door still there after 30 s is hung.
    int status = 0;
    rusage use{};
    const auto end = Clock::now() + std::chrono::seconds(30);
    pid_t done = 0;
    // wait4 reports the usage of this one child, where a total over all children would mix the
    // sessions. The line is read while waiting, since the last output belongs to the comparison;
    // after a hang-up there is nothing to read and the loop sleeps instead.
    while ((done = wait4(pid, &status, WNOHANG, &use)) == 0 && Clock::now() < end) {
        if (caller.master >= 0)
            got += caller.read_for(0.1);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A door killed here also fails the status check below and is reported twice.
    if (done == 0) {
        fail(id, "the door did not end");
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    std::ifstream f(console);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const bool carrier_lost = text.find("Carrier Lost!!!!!") != std::string::npos;

    // The message shows the raw wait status, not the exit code: on Linux, code 1 appears as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(id, "ended with status " + std::to_string(status) + ": " + text);
    // A caller who flooded may have had the door end before the hang-up.
    if (carrier_lost != (hang_up_at != 0) && !(flooded && !carrier_lost))
        fail(id, std::string("console ") + (carrier_lost ? "says" : "does not say") + " Carrier Lost: " + text);
    // After a hang-up, got must equal the first got.size() bytes of FULL; an empty stream passes,
    // one longer than FULL does not.
    if (hang_up_at ? FULL.compare(0, got.size(), got) != 0 : got != FULL)
    {
        // Finds the first differing byte. If one stream is the beginning of the other, at stops at
        // the shorter length, which keeps both substr calls in range.
        size_t at = 0;
        while (at < got.size() && at < FULL.size() && got[at] == FULL[at])
            at++;
        fail(id, "the caller's stream differs from the expected one at byte " + std::to_string(at) + " of " +
                     std::to_string(got.size()) + " (hang-up point " + std::to_string(hang_up_at) + "): " +
                     visible(got.substr(at, 40)) + " instead of " + visible(FULL.substr(at, 40)));
    }
    if (rss_first > 0 && rss_last > 0) {
        const long growth = rss_last - rss_first;
        long seen = totals.rss_growth_kb.load();
        // A failed exchange reloads seen with the current maximum. If this session grew by 20 and
        // another thread has just raised 12 to 16, the loop tries again against 16; had it stored
        // 24, the loop would end.
        while (growth > seen && !totals.rss_growth_kb.compare_exchange_weak(seen, growth)) {
        }
        if (growth > 64)
            fail(id, "resident size grew by " + std::to_string(growth) + " kB");
    }
    long seen = totals.max_rss_kb.load();
    while (use.ru_maxrss > seen && !totals.max_rss_kb.compare_exchange_weak(seen, use.ru_maxrss)) {
    }
    totals.cpu_us += (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000000L + use.ru_utime.tv_usec +
                     use.ru_stime.tv_usec;
    totals.sessions++;
    totals.to_caller += long(got.size());
    totals.from_caller += sent;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: soak KELVANE-BINARY [SESSIONS [SECONDS [SEED]]]\n");
        return 2;
    }
    bin = argv[1];
    const int slots = argc > 2 ? atoi(argv[2]) : 100;
    const int seconds = argc > 3 ? atoi(argv[3]) : 60;
    const unsigned seed = argc > 4 ? unsigned(atol(argv[4])) : unsigned(time(nullptr));
    // An ignored signal stays ignored across exec, so the doors start with SIGPIPE ignored too.
    signal(SIGPIPE, SIG_IGN);
    printf("soak: %d sessions at once for %d s, seed %u\n", slots, seconds, seed);
    fflush(stdout);

    const auto start = Clock::now();
    const auto stop = start + std::chrono::seconds(seconds);
    // Written only by the watch thread and read after its join, so it needs no atomic.
    double load_max = 0;
    std::atomic<bool> running{true};
    std::thread watch([&] {
        while (running) {
            double load = 0;
            if (FILE* f = fopen("/proc/loadavg", "r")) {
                if (fscanf(f, "%lf", &load) != 1)
                    load = 0;
                fclose(f);
            }
            load_max = std::max(load_max, load);
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    std::vector<std::thread> callers;
    for (int i = 0; i < slots; i++) {
        callers.emplace_back([i, seed, stop] {
            std::mt19937 rng(seed + unsigned(i));
            // The time limit is checked between sessions only; one already begun runs to its end.
            // The id encodes slot and turn: the fifth session of slot 3 is 300004.
            for (int n = 0; Clock::now() < stop; n++)
                session(i * 100000 + n, rng);
        });
    }
    for (std::thread& t : callers)
        t.join();
    // The watch thread may be in its one-second sleep, so the join, and with it the measured wall
    // time, can take up to a second longer.
    running = false;
    watch.join();

    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    printf("soak: %ld sessions in %.0f s (%ld hung up, %ld flooded, %ld held by XOFF)\n", totals.sessions.load(),
           wall, totals.hang_ups.load(), totals.floods.load(), totals.holds.load());
    printf("soak: %ld bytes to the callers, %ld from them\n", totals.to_caller.load(), totals.from_caller.load());
    // The percentage divides processor seconds by wall time and by slots: 120 s used over 60 s by
    // 100 slots is 2.0%.
    printf("soak: doors' processor time %.1f s in all (%.1f%% of one core per door on average), "
           "highest 1-minute load %.2f\n",
           double(totals.cpu_us.load()) / 1e6, 100.0 * double(totals.cpu_us.load()) / 1e6 / wall / slots, load_max);
    printf("soak: largest resident size %ld kB, largest growth across a session %ld kB\n", totals.max_rss_kb.load(),
           totals.rss_growth_kb.load());
    printf("soak: %ld failures\n", totals.failures.load());
    return totals.failures.load() == 0 ? 0 : 1;
}
