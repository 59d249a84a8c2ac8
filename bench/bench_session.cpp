// Whole-process measurements of the real door beside its references, one
// measurement per run; bench/run.sh interleaves the runs and writes the
// report. Each prints "figure subject value" lines.
//
//   bench_session display LINK door|relay|floor BIN FILE
//       FILE shown to a remote ANSI caller who reads as fast as it can; the
//       sysop's screen is kept in memory (no terminal). LINK is the line:
//       pty, telnet, stdio, stdio2, tcp (see Line), or utf8 (a pty and a
//       caller whose terminal speaks UTF-8). From the caller's "N" at the
//       first more-prompt to the next prompt: speed, processor time, system
//       calls, wake-ups and context switches, and peak memory (pty).
//   bench_session xoff door|relay BIN FILE
//       The caller lags (stops reading) and then sends XOFF: the bytes that
//       still reach it.
//   bench_session flood door BIN [KIND] | flood sink
//       A caller on a socket sends bytes of one KIND (keys, the default;
//       xon: XON and XOFF; telnet: commands on a telnet line; sub: an
//       endless subnegotiation; utf8: broken UTF-8 to a UTF-8 caller's
//       door) as fast as the line takes them to the door at a more-prompt
//       that ignores them, or keys to the reference, a plain program that
//       reads the line in 64 KiB reads and discards them (bench_session
//       sink): processor time of every thread per byte taken from the line
//       and the share of one core.
//   bench_session keys door|echo BIN KEYS
//       A caller's key to the first byte of its answer, in the door's chat
//       or from poll_echo: median and 99th percentile, system calls and
//       context switches per key.
//   bench_session startup DOOR C-PROGRAM RUNS
//       From exec to the first byte on the line, alternating the two.
//   bench_session startup-calls STRACE DOOR C-PROGRAM
//       The system calls from exec to the first byte on the line, counted
//       by strace -f; what they are goes to standard error.
//   bench_session waiting DOOR C-PROGRAM POLL-PROGRAM SESSIONS
//       That many sessions waiting at a prompt: memory per session (PSS)
//       and each one's private pages by mapping, and processor time and
//       wake-ups over ten seconds.
//
// The door runs with SOURCE_DIR's remote DOOR.SYS sample in a directory of
// its own; the relay is bench_relay, the floor bench_floor. System calls
// are counted by perf, in the measured stretch only; where perf cannot
// count them, the read and write calls of /proc/PID/io stand in, and the
// figure says so.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

fs::path work_dir;  // removed on the way out, failure or not

[[noreturn]] void fail(const std::string& what)
{
    fprintf(stderr, "bench_session: %s\n", what.c_str());
    if (!work_dir.empty())
        fs::remove_all(work_dir);
    exit(1);
}

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// ---- the caller's line ---------------------------------------------------------

// A descriptor of the door's side, and where the door finds it.
struct Placed {
    int fd;
    int at;
};

// The caller's end of a line of one kind, and the door's end: how it is
// handed over (descriptors and KELVANE_COM1) as a BBS of that kind does.
//   pty      a pseudo-terminal (a telnet BBS's node, a serial port's stand-in)
//   telnet   a TCP connection on descriptor 3, speaking telnet (telnet:3)
//   stdio    one TCP connection on descriptors 0 and 1
//   stdio2   a pipe on 0 and another on 1
//   tcp      a connection the door makes to a port this side listens on
struct Line {
    std::string kind;
    int in = -1, out = -1;  // the caller reads `in` and writes `out`
    std::string com1;
    std::vector<Placed> door_fds;
    int listener = -1;

    explicit Line(const std::string& k = "pty") : kind(k)
    {
        if (kind == "pty") {
            in = out = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (in < 0 || grantpt(in) != 0 || unlockpt(in) != 0)
                fail("no pseudo-terminal");
            com1 = ptsname(in);
            termios t;
            tcgetattr(in, &t);
            cfmakeraw(&t);
            tcsetattr(in, TCSANOW, &t);
        } else if (kind == "telnet" || kind == "stdio") {
            int door_end = -1;
            tcp_pair(&in, &door_end);
            out = in;
            if (kind == "telnet") {
                door_fds.push_back({door_end, 3});
                com1 = "telnet:3";
            } else {
                door_fds.push_back({door_end, 0});
                door_fds.push_back({door_end, 1});
                com1 = "stdio";
            }
        } else if (kind == "stdio2") {
            int to_door[2], from_door[2];
            if (pipe2(to_door, O_CLOEXEC) != 0 || pipe2(from_door, O_CLOEXEC) != 0)
                fail("no pipes");
            out = to_door[1];
            in = from_door[0];
            door_fds.push_back({to_door[0], 0});
            door_fds.push_back({from_door[1], 1});
            com1 = "stdio";
        } else if (kind == "tcp") {
            listener = listen_local();
            com1 = "tcp:127.0.0.1:" + std::to_string(port_of(listener));
        } else {
            fail("no such line: " + kind);
        }
        if (in >= 0)
            fcntl(in, F_SETFL, O_NONBLOCK);
    }
    Line(const Line&) = delete;
    ~Line()
    {
        close_door_end();
        if (in >= 0)
            close(in);
        if (out != in && out >= 0)
            close(out);
        if (listener >= 0)
            close(listener);
    }
    // Once the door runs, this side holds only its own end: an end the door
    // closes is then seen here.
    void close_door_end()
    {
        for (const Placed& p : door_fds)
            if (p.fd >= 0 && (&p == &door_fds.front() || p.fd != door_fds.front().fd))
                close(p.fd);
        door_fds.clear();
    }
    // The connect-back line is there once the door has called.
    void connected(double seconds)
    {
        if (listener < 0)
            return;
        pollfd p = {listener, POLLIN, 0};
        if (poll(&p, 1, int(seconds * 1000)) <= 0)
            fail("the door never connected");
        in = out = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (in < 0)
            fail("cannot accept the door's connection");
        close(listener);
        listener = -1;
    }
    void send(const std::string& s) const
    {
        if (write(out, s.data(), s.size()) != ssize_t(s.size()))
            fail("cannot write to the line");
    }

    static int listen_local()
    {
        const int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (l < 0 || bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(l, 4) != 0)
            fail("cannot listen on the loopback");
        return l;
    }
    static int port_of(int fd)
    {
        sockaddr_in a = {};
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }
    // A connected pair over the loopback, as a BBS's caller arrives.
    static void tcp_pair(int* caller, int* door_end)
    {
        const int l = listen_local();
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port_of(l)));
        *caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (*caller < 0 || connect(*caller, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            fail("cannot connect over the loopback");
        *door_end = accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
        if (*door_end < 0)
            fail("cannot accept over the loopback");
        const int one = 1;
        setsockopt(*caller, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        close(l);
    }
};

// Reads the line as fast as it comes; `seen` keeps the last bytes so that
// a text split across reads is still found.
struct Reader {
    const Line& line;
    size_t total = 0;
    std::string seen;
    bool ended = false;
    explicit Reader(const Line& l) : line(l) {}

    // Until `text` has arrived or `seconds` have passed; false on time-out.
    bool until(const std::string& text, double seconds)
    {
        const auto t0 = Clock::now();
        for (;;) {
            const size_t at = seen.find(text);
            if (at != std::string::npos) {
                seen.erase(0, at + text.size());
                return true;
            }
            if (seen.size() > 4 * text.size())
                seen.erase(0, seen.size() - text.size());
            const double left = seconds - since(t0);
            if (left <= 0 || ended)
                return false;
            pollfd p = {line.in, POLLIN, 0};
            if (poll(&p, 1, int(left * 1000) + 1) <= 0)
                continue;
            if (!take())
                return false;
        }
    }
    // One read; false when the far side is gone.
    bool take()
    {
        static char buf[65536];
        const ssize_t n = read(line.in, buf, sizeof buf);
        if (n > 0) {
            total += size_t(n);
            seen.append(buf, size_t(n));
            return true;
        }
        if (n < 0 && errno == EAGAIN)
            return true;
        ended = true;
        return false;
    }
    // What arrives until the line has been quiet for `quiet` seconds.
    size_t drain(double quiet)
    {
        const size_t before = total;
        for (;;) {
            pollfd p = {line.in, POLLIN, 0};
            if (poll(&p, 1, int(quiet * 1000)) <= 0 || !take())
                break;
            seen.clear();
        }
        return total - before;
    }
};

// ---- the measured process ------------------------------------------------------

struct Subject {
    pid_t pid = -1;
    fs::path dir;
};

// Started without a terminal, as a BBS daemon starts a door, with the
// door's end of `line`, or the socket `sock` as descriptor 3; `env` adds
// NAME=VALUE settings.
Subject start(const std::vector<std::string>& argv, const Line& line, const fs::path& dir, int sock = -1,
              const std::vector<std::string>& env = {})
{
    Subject s{-1, dir};
    const std::string program = fs::absolute(argv[0]).string();  // named from where we are
    s.pid = fork();
    if (s.pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        for (const Placed& p : line.door_fds)  // each is above 2 and none is 3 but the one placed there
            if (p.fd == p.at ? fcntl(p.fd, F_SETFD, 0) != 0 : dup2(p.fd, p.at) != p.at)
                _exit(126);
        if (sock >= 0 && (sock == 3 ? fcntl(3, F_SETFD, 0) == 0 : dup2(sock, 3) == 3))
            setenv("KELVANE_COM1", "fd:3", 1);
        else
            setenv("KELVANE_COM1", line.com1.c_str(), 1);
        // Watch sockets of their own, apart from every other door's on the machine.
        const fs::path run = dir.parent_path() / "run";
        if (mkdir(run.c_str(), 0700) != 0 && errno != EEXIST)
            _exit(126);
        setenv("KELVANE_RUN_DIR", run.c_str(), 0);
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args{const_cast<char*>(program.c_str())};
        for (size_t i = 1; i < argv.size(); i++)
            args.push_back(const_cast<char*>(argv[i].c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (s.pid < 0)
        fail("cannot fork");
    return s;
}

void finish(Subject& s, int sig)
{
    if (s.pid <= 0)
        return;
    if (sig)
        kill(s.pid, sig);
    waitpid(s.pid, nullptr, 0);
    s.pid = -1;
}

template <class F>
void each_task(pid_t pid, const char* file, F f)
{
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(base.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream in(base + "/" + e->d_name + "/" + file);
        f(in);
    }
    closedir(d);
}

// Time on the processor of every thread, in seconds.
double cpu_seconds(pid_t pid)
{
    double ns = 0;
    each_task(pid, "schedstat", [&](std::ifstream& in) {
        double run;
        if (in >> run)
            ns += run;
    });
    return ns / 1e9;
}

// Context switches of every thread: the voluntary ones (its wake-ups), or
// with `all` the preemptions too.
long switches(pid_t pid, bool all)
{
    long n = 0;
    each_task(pid, "status", [&](std::ifstream& in) {
        std::string key;
        long v;
        while (in >> key)
            if ((key == "voluntary_ctxt_switches:" || (all && key == "nonvoluntary_ctxt_switches:")) && in >> v)
                n += v;
    });
    return n;
}

long wakeups(pid_t pid) { return switches(pid, false); }

// Read and write calls (or write calls alone, `writes`) of the process
// and its threads; the first is the stand-in where perf cannot count.
long io_calls(pid_t pid, bool writes = false)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long v, n = 0;
    while (in >> key >> v)
        if ((key == "syscr:" && !writes) || key == "syscw:")
            n += v;
    return n;
}

long status_kb(pid_t pid, const std::string& field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        long v;
        if (key == field + ":" && in >> v)
            return v;
    }
    return -1;
}

long pss_kb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    while (in >> key) {
        long v;
        if (key == "Pss:" && in >> v)
            return v;
    }
    return -1;
}

// A process's private pages (clean and dirty), in kB, by what each
// mapping holds: its main stack, the heap, thread stacks (a mapping above
// its guard page), malloc arenas (the part in use of a 64 MiB
// reservation), data (a file's writable mappings, the relocated part of
// its read-only ones, the zeroed data after them) and code (a file's
// read-only mappings); the rest is "other".
struct Private {
    static constexpr const char* kinds[] = {"stack", "heap", "thread_stack", "arena", "data", "code", "other"};
    long kb[7] = {};
};

Private private_by_mapping(pid_t pid)
{
    struct Map {
        unsigned long from, to;
        std::string perm, name;
        long priv = 0, dirty = 0;
    };
    std::vector<Map> maps;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string first;
        l >> first;
        const size_t dash = first.find('-');
        if (dash != std::string::npos && first.back() != ':') {
            Map m;
            m.from = std::stoul(first.substr(0, dash), nullptr, 16);
            m.to = std::stoul(first.substr(dash + 1), nullptr, 16);
            std::string offset, dev, inode;
            l >> m.perm >> offset >> dev >> inode;
            std::getline(l >> std::ws, m.name);
            maps.push_back(m);
        } else if (!maps.empty() && (first == "Private_Clean:" || first == "Private_Dirty:")) {
            long kb = 0;
            l >> kb;
            maps.back().priv += kb;
            if (first == "Private_Dirty:")
                maps.back().dirty += kb;
        }
    }
    Private p;
    for (size_t i = 0; i < maps.size(); i++) {
        const Map& m = maps[i];
        const bool file = !m.name.empty() && m.name[0] == '/';
        const bool writable = m.perm[1] == 'w';
        const Map* before = i > 0 ? &maps[i - 1] : nullptr;
        const Map* after = i + 1 < maps.size() ? &maps[i + 1] : nullptr;
        int kind = 6;
        if (m.name == "[stack]")
            kind = 0;
        else if (m.name == "[heap]")
            kind = 1;
        else if (file)
            kind = writable || m.dirty ? 4 : 5;
        else if (m.name.empty() && writable && after && after->perm == "---p" && after->name.empty() &&
                 after->to - m.from == 64ul << 20)
            kind = 3;
        else if (m.name.empty() && writable && before && before->perm == "---p" && before->to == m.from)
            kind = 2;
        else if (m.name.empty() && writable && before && before->to == m.from && before->name.size() &&
                 before->name[0] == '/')
            kind = 4;  // the zeroed data after a file's
        p.kb[kind] += m.priv;
    }
    return p;
}

// System calls of a process and its threads, counted by perf between
// enable() and disable() only.
struct Syscalls {
    pid_t perf = -1;
    fs::path dir;
    int ctl = -1, ack = -1;
    pid_t target;
    long io_start = 0, io_calls_seen = 0;
    bool by_perf = false;

    Syscalls(pid_t pid, const fs::path& work) : dir(work), target(pid)
    {
        const fs::path c = dir / "perf.ctl", a = dir / "perf.ack";
        if (mkfifo(c.c_str(), 0600) != 0 || mkfifo(a.c_str(), 0600) != 0)
            return;
        perf = fork();
        if (perf == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            const std::string p = std::to_string(pid), control = "fifo:" + c.string() + "," + a.string(),
                              out = (dir / "perf.out").string();
            // Every call, and the sends on a socket, which /proc/PID/io
            // does not count among its writes.
            execlp("perf", "perf", "stat", "-x,", "-e",
                   "raw_syscalls:sys_enter,syscalls:sys_enter_sendto,syscalls:sys_enter_sendmsg",
                   "-p", p.c_str(), "--control", control.c_str(), "-D", "-1", "-o", out.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // Neither open waits for perf: it may never start.
        ctl = open(c.c_str(), O_RDWR);
        ack = open(a.c_str(), O_RDWR);
        by_perf = command("enable") && command("disable");
    }
    bool command(const char* what)
    {
        if (ctl < 0 || ack < 0 || write(ctl, what, strlen(what)) < 0 || write(ctl, "\n", 1) < 0)
            return false;
        pollfd p = {ack, POLLIN, 0};
        char buf[8];
        return poll(&p, 1, 2000) > 0 && read(ack, buf, sizeof buf) > 0;
    }
    void enable()
    {
        io_start = io_calls(target);
        if (by_perf)
            command("enable");
    }
    void disable()
    {
        if (by_perf)
            command("disable");
        io_calls_seen = io_calls(target) - io_start;
    }
    // The count, and what was counted; `sends` the send calls where perf
    // counted them, else -1.
    std::pair<long, const char*> result(long* sends = nullptr)
    {
        if (perf > 0) {
            kill(perf, SIGINT);
            waitpid(perf, nullptr, 0);
            perf = -1;
        }
        long all = -1, wrote = 0;
        bool wrote_counted = false;
        if (by_perf) {
            std::ifstream in(dir / "perf.out");
            std::string l;
            while (std::getline(in, l)) {
                if (l.find("raw_syscalls:sys_enter") != std::string::npos)
                    all = atol(l.c_str());
                else if (l.find("syscalls:sys_enter_") != std::string::npos && l[0] >= '0' && l[0] <= '9') {
                    wrote += atol(l.c_str());
                    wrote_counted = true;
                }
            }
        }
        if (sends)
            *sends = wrote_counted ? wrote : -1;
        if (all >= 0)
            return {all, "syscalls"};
        return {io_calls_seen, "read_write_calls"};
    }
};

// ---- the sessions --------------------------------------------------------------

struct Work {
    fs::path dir;
    Work()
    {
        char tmpl[] = "/tmp/kelvane-bench-XXXXXX";
        if (!mkdtemp(tmpl))
            fail("no temporary directory");
        dir = work_dir = tmpl;
    }
    ~Work()
    {
        fs::remove_all(dir);
        work_dir.clear();
    }
};

// A remote ANSI caller's session on COM1; `screen` becomes help1.ans.
fs::path door_dir(const fs::path& work, const std::string& screen)
{
    const fs::path d = work / "node";
    fs::create_directories(d);
    const fs::path sample = fs::path(SOURCE_DIR) / "examples/gap/remote";
    fs::copy_file(sample / "door.cfg", d / "door.cfg");
    fs::copy_file(sample / "DOOR.SYS", d / "DOOR.SYS");
    if (!screen.empty())
        fs::create_symlink(fs::absolute(screen), d / "help1.ans");
    return d;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file's bytes after its first page: what the measured stretch shows.
size_t after_first_page(const std::string& file)
{
    size_t at = 0;
    for (int lines = 0; lines < 22 && at != std::string::npos; lines++)
        at = file.find('\n', at == 0 && lines == 0 ? 0 : at + 1);
    return at == std::string::npos ? 0 : file.size() - at - 1;
}

const std::string PROMPT_MORE = "<N>onstop or <ENTER> for more? ";
const std::string PROMPT_KEY = "Press any key to Continue...";

// How a display is shown: the line's kind, and the caller's character set.
struct Link {
    std::string line;  // a Line's kind
    bool utf8;
    std::string prefix;  // of the figures' names
};

Link link_named(const std::string& name)
{
    if (name == "utf8")
        return {"pty", true, "display_utf8"};
    return {name, false, name == "pty" ? "display" : "display_" + name};
}

// Starts the subject and brings it to the moment the caller answers "N".
// The relay is bench_relay, or bench_floor (`floor`).
Subject begin_display(const std::string& who, const std::string& bin, const std::string& file, Line& line,
                      Reader& r, const fs::path& work, bool ixon = false, bool utf8 = false)
{
    if (who == "door") {
        Subject s = start({bin, "door.cfg"}, line, door_dir(work, file), -1,
                          utf8 ? std::vector<std::string>{"KELVANE_CHARSET=utf-8"} : std::vector<std::string>{});
        line.close_door_end();
        line.connected(20);
        if (!r.until(PROMPT_MORE, 20))
            fail("the door never showed the more-prompt");
        return s;
    }
    std::vector<std::string> argv{bin, fs::absolute(file).string()};
    if (ixon)
        argv.push_back("--ixon");
    if (utf8)
        argv.push_back("--utf8");
    Subject s = start(argv, line, work);
    line.close_door_end();
    line.connected(20);
    return s;
}

// The rest of a session that stands at its "Press any key" prompt: every
// prompt answered until it ends.
void end_session(bool door, Subject& s, const Line& line, Reader& r)
{
    line.send("x");
    while (door && r.until(PROMPT_KEY, 20))
        line.send("x");
    finish(s, 0);
}

int display(const std::string& link_name, const std::string& who_arg, const std::string& bin,
            const std::string& file)
{
    const Link link = link_named(link_name);
    const bool door = who_arg == "door";
    Work w;
    Line line(link.line);
    Reader r(line);
    const std::string content = slurp(file);
    Subject s = begin_display(who_arg, bin, file, line, r, w.dir, false, link.utf8);
    const double bytes = double(door ? after_first_page(content) : content.size());
    if (!door)
        usleep(200000);  // started and waiting for the caller's byte
    Syscalls calls(s.pid, w.dir);
    calls.enable();
    const double cpu0 = cpu_seconds(s.pid);
    const long wake0 = wakeups(s.pid), switch0 = switches(s.pid, true), writes0 = io_calls(s.pid, true);
    const auto t0 = Clock::now();
    line.send("N");
    if (!r.until(PROMPT_KEY, 60))
        fail("the display never ended");
    const double wall = since(t0);
    const double cpu = cpu_seconds(s.pid) - cpu0;
    const long wake = wakeups(s.pid) - wake0, switched = switches(s.pid, true) - switch0;
    long writes = io_calls(s.pid, true) - writes0;
    calls.disable();
    const long peak = status_kb(s.pid, "VmHWM");
    end_session(door, s, line, r);
    long sends = -1;
    const auto [count, what] = calls.result(&sends);
    if (sends > 0)
        writes += sends;  // on a socket, writes are sends too
    const char* who = door ? "kelvane" : who_arg == "floor" ? "floor" : "relay";
    const char* f = link.prefix.c_str();
    const double mb = bytes / 1e6;
    printf("%s_mb_per_s %s %.3f\n", f, who, mb / wall);
    printf("%s_cpu_s_per_mb %s %.4f\n", f, who, cpu / mb);
    printf("%s_%s_per_byte %s %.6f\n", f, what, who, double(count) / bytes);
    printf("%s_wakeups_per_mb %s %.1f\n", f, who, double(wake) / mb);
    printf("%s_switches_per_mb %s %.1f\n", f, who, double(switched) / mb);
    printf("%s_writes_per_mib %s %.0f\n", f, who, double(writes) * 1048576 / bytes);
    if (link_name == "pty")
        printf("display_peak_rss_kb %s %ld\n", who, peak);
    return 0;
}

// The caller reads a while, stops reading until the line is full, sends
// XOFF, and counts what still comes.
int xoff(bool door, const std::string& bin, const std::string& file)
{
    Work w;
    Line line;
    Reader r(line);
    Subject s = begin_display(door ? "door" : "relay", bin, file, line, r, w.dir, true);
    if (!door)
        usleep(200000);
    line.send("N");
    while (r.total < 64 * 1024 && r.take()) {
        pollfd p = {line.in, POLLIN, 0};
        poll(&p, 1, 1000);
    }
    usleep(300000);  // the caller lags: everything between fills up
    line.send("\x13");
    const size_t after = r.drain(0.5);
    printf("xoff_bytes_after %s %zu\n", door ? "kelvane" : "relay", after);
    line.send("\x11");
    r.until(PROMPT_KEY, 60);
    end_session(door, s, line, r);
    return 0;
}

// What a flood of each kind sends, over and over, and how the door's line
// is set up for it.
struct FloodKind {
    const char* name;
    const char* com1;     // the door's line: a plain descriptor or a telnet socket
    const char* charset;  // KELVANE_CHARSET
    std::string start;    // sent once before the flood
    std::string unit;     // then this, over and over
};

const FloodKind* flood_kind(const std::string& name)
{
    static const FloodKind kinds[] = {
        {"keys", "fd:3", "cp437", "", "x"},
        {"xon", "fd:3", "cp437", "", "\x11\x13"},  // XON and XOFF in turn
        // Commands that answer nothing more once answered: NOP, DO and
        // DONT of one option.
        {"telnet", "telnet:3", "cp437", "", "\xff\xf1\xff\xfd\x01\xff\xfe\x01"},
        {"sub", "telnet:3", "cp437", "\xff\xfa\x18", "x"},  // a subnegotiation that never ends
        // A lead byte that nothing follows, a stray continuation, an
        // overlong form.
        {"utf8", "fd:3", "utf-8", "", "\xc3" "a" "\x80\xe2\x82" "b" "\xc0\xaf"},
    };
    for (const FloodKind& k : kinds)
        if (name == k.name)
            return &k;
    return nullptr;
}

// The caller floods a socket with bytes of one kind that answer nothing
// for two seconds; processor time per byte the subject took off the line
// and the share of one core it took.
int flood(bool door, const std::string& bin, const FloodKind& kind)
{
    Work w;
    Line unused;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        fail("no socket pair");
    std::string screen;
    for (int i = 1; i <= 40; i++)
        screen += "line " + std::to_string(i) + "\r\n";
    const fs::path file = w.dir / "screen.ans";
    std::ofstream(file) << screen;
    const std::vector<std::string> env{std::string("KELVANE_COM1=") + kind.com1,
                                       std::string("KELVANE_CHARSET=") + kind.charset};
    Subject s = door ? start({bin, "door.cfg"}, unused, door_dir(w.dir, file.string()), sv[1], env)
                     : start({fs::read_symlink("/proc/self/exe").string(), "sink"}, unused, w.dir, sv[1]);
    const int caller = sv[0];
    std::string seen;
    char buf[65536];
    while (door && seen.find(PROMPT_MORE) == std::string::npos) {
        pollfd p = {caller, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0)
            fail("the door never showed the more-prompt");
        const ssize_t n = read(caller, buf, sizeof buf);
        if (n <= 0)
            fail("the line closed");
        seen.append(buf, size_t(n));
    }
    if (!kind.start.empty() && write(caller, kind.start.data(), kind.start.size()) != ssize_t(kind.start.size()))
        fail("the line took nothing");
    fcntl(caller, F_SETFL, O_NONBLOCK);
    std::string bytes_out;
    while (bytes_out.size() < 65536)
        bytes_out += kind.unit;
    // Whole units only, so that every write starts where the last ended.
    bytes_out.resize(65536 / kind.unit.size() * kind.unit.size());
    // Bytes sent, less what still waits unread on the subject's side.
    size_t sent = 0, partial = 0;
    const auto taken = [&] {
        int unread = 0;
        ioctl(sv[1], FIONREAD, &unread);
        return double(sent) - unread;
    };
    const auto pump = [&](double seconds) {
        const auto t0 = Clock::now();
        while (since(t0) < seconds) {
            pollfd p[1] = {{caller, POLLOUT, 0}};
            poll(p, 1, 100);
            const ssize_t n = write(caller, bytes_out.data() + partial, bytes_out.size() - partial);
            if (n > 0) {
                sent += size_t(n);
                partial = (partial + size_t(n)) % bytes_out.size();
            }
            while (read(caller, buf, sizeof buf) > 0) {  // whatever the door says meanwhile
            }
        }
    };
    pump(0.5);  // the line's buffers fill
    const double cpu0 = cpu_seconds(s.pid), bytes0 = taken();
    const auto t0 = Clock::now();
    pump(2);
    const double wall = since(t0);
    const double cpu = cpu_seconds(s.pid) - cpu0, bytes = taken() - bytes0;
    finish(s, SIGTERM);
    close(caller);
    close(sv[1]);
    const char* who = door ? "kelvane" : "sink";
    const std::string f = std::string("flood") + (kind.name == std::string("keys") ? "" : std::string("_") + kind.name);
    printf("%s_cpu_us_per_byte %s %.4f\n", f.c_str(), who, cpu / bytes * 1e6);
    printf("%s_mb_per_s %s %.3f\n", f.c_str(), who, bytes / wall / 1e6);
    printf("%s_core_percent %s %.1f\n", f.c_str(), who, cpu / wall * 100);
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Exec to the first byte on the line, in milliseconds.
double first_byte_ms(const std::vector<std::string>& argv, const fs::path& dir)
{
    Line line;
    Reader r(line);
    const auto t0 = Clock::now();
    Subject s = start(argv, line, dir);
    pollfd p = {line.in, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0)
        fail("nothing came on the line");
    const double ms = since(t0) * 1000;
    finish(s, SIGKILL);
    return ms;
}

int startup(const std::string& door, const std::string& c_prog, int runs)
{
    Work w;
    const fs::path dir = door_dir(w.dir, "");
    std::vector<double> d, c;
    for (int i = 0; i < runs; i++) {
        d.push_back(first_byte_ms({door, "door.cfg"}, dir));
        c.push_back(first_byte_ms({c_prog}, dir));
    }
    printf("startup_first_byte_ms kelvane %.3f\n", median(d));
    printf("startup_first_byte_ms c_program %.3f\n", median(c));
    return 0;
}

// The system calls from exec to the first byte on the line, of every
// thread, as strace -f saw them: through the first write to the
// descriptor that opening the line returned. The names of those calls
// and how often each came go to standard error, most first.
long calls_to_first_byte(const std::string& strace, const std::vector<std::string>& argv, const fs::path& dir,
                         const char* who)
{
    Line line;
    Reader r(line);
    const fs::path log = dir / "strace.log";
    std::vector<std::string> traced{strace, "-f", "-qq", "-o", log.string(), fs::absolute(argv[0]).string()};
    traced.insert(traced.end(), argv.begin() + 1, argv.end());
    Subject s = start(traced, line, dir);
    pollfd p = {line.in, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0)
        fail("nothing came on the line under strace");
    usleep(100000);  // the write's line is in the log
    finish(s, SIGKILL);
    std::ifstream in(log);
    std::string l, line_fd;
    long n = 0;
    std::vector<std::pair<std::string, long>> names;
    const std::string opened = "\"" + line.com1 + "\"";
    bool seen_exec = false;
    while (std::getline(in, l)) {
        if (l.find("resumed>") != std::string::npos || l.find("+++") != std::string::npos ||
            l.find("---") != std::string::npos)
            continue;  // the rest of a call already counted, an exit, a signal
        const size_t name_at = l.find_first_not_of("0123456789 ");
        const size_t paren = l.find('(', name_at);
        if (name_at == std::string::npos || paren == std::string::npos)
            continue;
        const std::string name = l.substr(name_at, paren - name_at);
        if (!seen_exec) {  // strace's own start before the subject's exec
            seen_exec = name == "execve" && l.find(argv[0].substr(argv[0].rfind('/') + 1)) != std::string::npos;
            if (!seen_exec)
                continue;
        }
        n++;
        auto it = std::find_if(names.begin(), names.end(), [&](const auto& e) { return e.first == name; });
        if (it == names.end())
            names.push_back({name, 1});
        else
            it->second++;
        if (line_fd.empty() && (name == "openat" || name == "open") && l.find(opened) != std::string::npos &&
            l.find("= ") != std::string::npos)
            line_fd = l.substr(l.rfind("= ") + 2);
        if (!line_fd.empty() && (name == "write" || name == "writev" || name == "sendto" || name == "sendmsg") &&
            l.compare(paren + 1, line_fd.size() + 1, line_fd + ",") == 0)
            break;
    }
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    fprintf(stderr, "%s, %ld system calls before the first byte:", who, n);
    for (const auto& [name, count] : names)
        fprintf(stderr, " %s %ld", name.c_str(), count);
    fprintf(stderr, "\n");
    return n;
}

int startup_calls(const std::string& strace, const std::string& door, const std::string& c_prog)
{
    Work w;
    const fs::path dir = door_dir(w.dir, "");
    printf("startup_syscalls kelvane %ld\n", calls_to_first_byte(strace, {door, "door.cfg"}, dir, "kelvane"));
    printf("startup_syscalls c_program %ld\n", calls_to_first_byte(strace, {c_prog}, dir, "C program"));
    return 0;
}

// A caller's key to the first byte of the answer, `n` keys typed one at a
// time, each answer let finish before the next key. The door answers in
// its chat, which the sysop starts with F10 on a terminal of its own (the
// sysop's screen is painted there); the reference is poll_echo.
int keys(bool door, const std::string& bin, int n)
{
    Work w;
    Line line, console;
    Reader r(line);
    std::atomic<bool> done{false};
    std::thread sysop_screen([&] {  // the sysop's terminal takes what it is sent
        char buf[65536];
        while (!done) {
            pollfd p = {console.in, POLLIN, 0};
            if (poll(&p, 1, 50) > 0 && read(console.in, buf, sizeof buf) < 0 && errno != EAGAIN)
                break;
        }
    });
    Subject s = door ? start({bin, "door.cfg"}, line, door_dir(w.dir, ""), -1,
                             {"KELVANE_CONSOLE=" + console.com1, "TERM=xterm"})
                     : start({bin}, line, w.dir);
    bool ready = door ? r.until(PROMPT_KEY, 20) : r.until("x", 20);
    if (ready && door) {
        console.send("\x1b[21~");  // F10
        ready = r.until("Chat mode entered", 20);
    }
    if (!ready) {
        done = true;
        sysop_screen.join();
        finish(s, SIGKILL);
        fail(door ? "the door's chat never began" : "the echo never started");
    }
    r.drain(0.2);
    const std::string typed = "the quick brown fox jumps over the lazy dog ";
    std::vector<double> us;
    Syscalls calls(s.pid, w.dir);
    calls.enable();
    const long switch0 = switches(s.pid, true);
    for (int i = 0; i < n; i++) {
        const auto t0 = Clock::now();
        line.send(std::string(1, typed[size_t(i) % typed.size()]));
        pollfd p = {line.in, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            break;
        us.push_back(since(t0) * 1e6);
        r.drain(0.002);  // the rest of the answer
    }
    const long switched = switches(s.pid, true) - switch0;
    calls.disable();
    done = true;
    sysop_screen.join();
    finish(s, SIGTERM);
    const auto [count, what] = calls.result();
    if (us.size() < size_t(n))
        fail("a key went unanswered");
    std::sort(us.begin(), us.end());
    const char* who = door ? "kelvane" : "poll_echo";
    printf("key_median_us %s %.1f\n", who, us[us.size() / 2]);
    printf("key_p99_us %s %.1f\n", who, us[us.size() * 99 / 100]);
    printf("key_%s %s %.2f\n", what, who, double(count) / n);
    printf("key_switches %s %.2f\n", who, double(switched) / n);
    return 0;
}

// Sessions at a prompt: memory per session, and what waiting costs, beside
// a C program that has written its byte and waits (memory) and one that
// wakes from poll() once a second (processor time and wake-ups).
int waiting(const std::string& door, const std::string& c_prog, const std::string& poll_prog, int n)
{
    Work w;
    const fs::path dir = door_dir(w.dir, "");
    const char* names[] = {"kelvane", "c_program", "poll_loop"};
    for (int kind = 0; kind < 3; kind++) {
        std::vector<Line> lines(static_cast<size_t>(n));
        std::vector<Subject> subjects;
        for (int i = 0; i < n; i++) {
            const std::vector<std::string> argv = kind == 0   ? std::vector<std::string>{door, "door.cfg"}
                                                  : kind == 1 ? std::vector<std::string>{c_prog}
                                                              : std::vector<std::string>{poll_prog, "1000"};
            subjects.push_back(start(argv, lines[size_t(i)], dir));
        }
        for (int i = 0; i < n; i++) {
            Reader r(lines[size_t(i)]);
            if (!r.until(kind == 0 ? PROMPT_KEY : "x", 30)) {
                for (Subject& s : subjects)
                    finish(s, SIGKILL);
                fail(std::string(names[kind]) + ": session " + std::to_string(i + 1) + " of " + std::to_string(n) +
                     " never reached its prompt");
            }
        }
        usleep(500000);
        long pss = 0, rss = 0;
        Private priv;
        double cpu0 = 0;
        long wake0 = 0;
        for (const Subject& s : subjects) {
            pss += pss_kb(s.pid);
            const Private one = private_by_mapping(s.pid);
            for (size_t k = 0; k < 7; k++)
                priv.kb[k] += one.kb[k];
            rss = std::max(rss, status_kb(s.pid, "VmHWM"));
            cpu0 += cpu_seconds(s.pid);
            wake0 += wakeups(s.pid);
        }
        const char* who = names[kind];
        printf("waiting_pss_kb_per_session %s %ld\n", who, pss / n);
        for (size_t k = 0; k < 7; k++)
            printf("waiting_private_kb_%s %s %.1f\n", Private::kinds[k], who, double(priv.kb[k]) / n);
        printf("waiting_peak_rss_kb %s %ld\n", who, rss);
        if (kind != 1) {
            const double window = 10;
            usleep(useconds_t(window * 1e6));
            double cpu = 0;
            long wake = 0;
            for (const Subject& s : subjects) {
                cpu += cpu_seconds(s.pid);
                wake += wakeups(s.pid);
            }
            printf("waiting_cpu_ms_all_per_10s %s %.2f\n", who, (cpu - cpu0) * 1000 / window * 10);
            printf("waiting_wakeups_per_s_per_session %s %.2f\n", who, double(wake - wake0) / window / n);
        }
        for (Subject& s : subjects)
            finish(s, SIGTERM);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 5 && a[0] == "display")
        return display(a[1], a[2], a[3], a[4]);
    if (a.size() == 4 && a[0] == "xoff")
        return xoff(a[1] == "door", a[2], a[3]);
    if (a.size() >= 3 && a.size() <= 4 && a[0] == "flood" && a[1] == "door" && flood_kind(a.size() == 4 ? a[3] : "keys"))
        return flood(true, a[2], *flood_kind(a.size() == 4 ? a[3] : "keys"));
    if (a.size() == 2 && a[0] == "flood" && a[1] == "sink")
        return flood(false, "", *flood_kind("keys"));
    if (a.size() == 1 && a[0] == "sink") {  // the reference itself: the line is descriptor 3
        static char in[65536];
        while (read(3, in, sizeof in) > 0) {
        }
        return 0;
    }
    if (a.size() == 4 && a[0] == "startup")
        return startup(a[1], a[2], atoi(a[3].c_str()));
    if (a.size() == 4 && a[0] == "startup-calls")
        return startup_calls(a[1], a[2], a[3]);
    if (a.size() == 5 && a[0] == "waiting")
        return waiting(a[1], a[2], a[3], atoi(a[4].c_str()));
    if (a.size() == 4 && a[0] == "keys")
        return keys(a[1] == "door", a[2], atoi(a[3].c_str()));
    fprintf(stderr, "usage: see the head of bench/bench_session.cpp\n");
    return 2;
}
