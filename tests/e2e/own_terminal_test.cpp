// The caller on the door's own terminal, as BBSes that launch doors on a
// pseudo-terminal they own set it up: the terminal is the door's standard
// input, output and error and its controlling terminal, whatever name the
// sysop gives the line. Nothing of the sysop's reaches that caller: no
// screen, no sysop key, no console text.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/door_run.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/tutorial_stream.h"

namespace {

const std::string bin = KELVANE_BIN;

std::string drop_on_node(int node) { return door_sys("COM1:", "2400", "GR", "45", std::to_string(node)); }

// What each sysop key of the status bar and the shell's Alt-D look like
// from a caller's terminal: ESC d, F10, F9, F7, F6, Home.
std::string sysop_key_flood()
{
    std::string keys;
    for (int i = 0; i < 100; i++)
        keys += "\x1b" "d";
    return keys + "\x1b[21~\x1b[20~\x1b[18~\x1b[17~\x1b[1~\x1bOH";
}

std::string whole_tutorial()
{
    return stream_banner(true) + stream_help1("Sysop Sam", true) + stream_continue(true) + stream_help2(true) +
           stream_continue(true) + stream_closing(true);
}

class OwnTerminal : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<PtyPair> line;
    int slave = -1;
    std::string received;

    // A caller's terminal of its own for each door: nothing left over.
    PtyPair& new_line()
    {
        if (slave >= 0)
            close(slave);
        line = std::make_unique<PtyPair>();
        slave = open(line->slave.c_str(), O_RDWR | O_NOCTTY);
        received.clear();
        return *line;
    }

    void SetUp() override
    {
        dir.write("DOOR.SYS", drop_on_node(1));
        dir.write("door.cfg", "GAP\n" + dir.path() + "\nSysop Sam\nThe Board\n0\n");
        // A shell that leaves a mark: none may ever start.
        const std::string sh = dir.write("shell.sh", "#!/bin/sh\ntouch " + dir.path() + "/SHELL-RAN\n");
        chmod(sh.c_str(), 0755);
        new_line();
        ASSERT_GE(slave, 0);
    }
    void TearDown() override { close(slave); }

    // The door on the caller's terminal as its controlling terminal, with
    // standard error there too when `stderr_too`.
    DoorProcess start(std::vector<std::pair<std::string, std::string>> env, bool stderr_too)
    {
        env.push_back({"TERM", "xterm-256color"});
        env.push_back({"SHELL", dir.path() + "/shell.sh"});
        std::map<int, int> fds = {{STDIN_FILENO, slave}, {STDOUT_FILENO, slave}};
        if (stderr_too)
            fds[STDERR_FILENO] = slave;
        return DoorProcess({bin, "door.cfg"}, dir.path(), env, fds, STDIN_FILENO);
    }
    void until(const std::string& text)
    {
        received += line->read_for(10, text);
        ASSERT_NE(received.find(text), std::string::npos) << "waited for " << text;
    }
    // The tutorial to its end with every sysop key from the caller at
    // every prompt: they are the caller's keys, each one answering a prompt.
    void run_tutorial(DoorProcess& door)
    {
        until("Press any key to Continue...");
        line->write_all(sysop_key_flood());
        until(stream_closing(true));
        EXPECT_EQ(door.wait(), 0) << door.console();
        received += line->read_for(0.3);
        EXPECT_EQ(received, whole_tutorial()) << "the caller gets the caller's bytes only";
        EXPECT_EQ(dir.read("SHELL-RAN"), "") << "no file: never a shell";
        struct stat st;
        EXPECT_NE(stat((dir.path() + "/SHELL-RAN").c_str(), &st), 0) << "a shell ran";
    }
};

// KELVANE_COM1 names the door's own terminal by its device or as
// /dev/tty: the same as "stdio".
TEST_F(OwnTerminal, NamedByItsPathIsTheCallersLine)
{
    for (const bool by_tty : {false, true}) {
        const std::string name = by_tty ? "/dev/tty" : new_line().slave;
        if (by_tty)
            new_line();
        SCOPED_TRACE(name);
        DoorProcess door = start({{"KELVANE_COM1", name}}, false);
        run_tutorial(door);
        EXPECT_EQ(door.console().find("Time Left"), std::string::npos) << door.console();
    }
}

// Standard error on the caller's terminal too: the console text goes to
// the log, the caller's line keeps only the tutorial, and the log has the
// session's start, its end and its last console line, each stamped.
TEST_F(OwnTerminal, ConsoleTextOffTheCallersLineIntoTheLog)
{
    const std::string log = dir.path() + "/kelvane.log";
    for (std::string name : {"stdio", "device", "fd:0"}) {
        PtyPair& caller = new_line();
        if (name == "device")
            name = caller.slave;
        SCOPED_TRACE(name);
        unlink(log.c_str());
        DoorProcess door = start({{"KELVANE_COM1", name}, {"KELVANE_LOG", log}}, true);
        run_tutorial(door);
        const std::string text = dir.read("kelvane.log");
        const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d node 1: [^\x07]*)");
        std::istringstream lines(text);
        std::vector<std::string> got;
        for (std::string l; std::getline(lines, l);) {
            EXPECT_TRUE(std::regex_match(l, line)) << l;
            got.push_back(l.substr(l.find(": ") + 2));
        }
        ASSERT_EQ(got.size(), 3u) << text;
        EXPECT_EQ(got[0], "session start: Jane Caller on COM1, " +
                              std::string(name == "stdio" ? "standard input and output"
                                          : name == "fd:0" ? "descriptor 0"
                                                           : "serial device " + name) +
                              " at 2400 bps, 45 minutes allowed");
        EXPECT_EQ(got[1], "session end: the end of the tutorial, 0 minutes on, exit code 0");
        EXPECT_EQ(got[2], "Kelvane: Jane Caller's session ended: the end of the tutorial (exit code 0)");
    }
}

// Without a log the console text goes to the system log: still never to
// the caller. A signal's ending says so there, after the caller's last bytes.
TEST_F(OwnTerminal, HangUpWithStandardErrorOnTheCallersLine)
{
    DoorProcess door = start({{"KELVANE_COM1", "stdio"}}, true);
    until("Press any key to Continue...");
    ASSERT_EQ(kill(door.pid(), SIGTERM), 0);
    EXPECT_EQ(door.wait(), 128 + SIGTERM) << door.console();
    received += line->read_for(0.5);
    EXPECT_EQ(received, stream_banner(true) + stream_help1("Sysop Sam", true) +
                            "\x1b[0;1;37;40mPress any key to Continue...\x1b[0;37;40m")
        << "the colour reset, and nothing of the console";
}

// A log that cannot be written is told once on standard error; the door
// goes on.
TEST_F(OwnTerminal, UnwritableLogIsToldOnceAndTheDoorGoesOn)
{
    ASSERT_TRUE(make_special_file(dir.path() + "/fifo", "fifo"));
    const PtyPair terminal;
    for (const std::string& log : {dir.path() + "/no/such/dir/kelvane.log", dir.path() + "/fifo", terminal.slave}) {
        SCOPED_TRACE(log);
        new_line();
        DoorProcess door = start({{"KELVANE_COM1", "stdio"}, {"KELVANE_LOG", log}}, false);
        run_tutorial(door);
        const std::string console = door.console();
        const size_t at = console.find("kelvane: cannot write the log KELVANE_LOG=" + log + ": ");
        EXPECT_NE(at, std::string::npos) << console;
        EXPECT_EQ(console.find("cannot write the log", at + 10), std::string::npos) << "once: " << console;
        EXPECT_NE(console.find("Jane Caller's session ended"), std::string::npos) << console;
    }
}

// A BBS that writes DOOR32.SYS with comm type 0 and runs the door on the
// caller's pseudo-terminal, the line named: nothing of the sysop's screen
// and no shell for that caller, whatever the caller sends.
TEST_F(OwnTerminal, Door32LocalOnTheBbsTerminal)
{
    dir.write("DOOR32.SYS", "0\r\n0\r\n0\r\nA BBS 1.0\r\n7\r\nWanda Caller\r\nWandaC\r\n77\r\n45\r\n1\r\n3\r\n");
    dir.write("door.cfg", "DOOR32\n" + dir.path() + "\nSysop Sam\nThe Board\n0\n");
    const std::string log = dir.path() + "/kelvane.log";
    DoorProcess door = start({{"KELVANE_COM1", line->slave}, {"KELVANE_LOG", log}}, true);
    for (int i = 0; i < 5; i++) {
        line->write_all(sysop_key_flood());
        received += line->read_for(0.3);
    }
    door.wait(3);
    received += line->read_for(0.2);
    EXPECT_EQ(received.find("Time Left"), std::string::npos) << received;
    EXPECT_EQ(received.find("\x1b[?1049h"), std::string::npos) << "the sysop's screen: " << received;
    EXPECT_EQ(received.find("ERROR"), std::string::npos) << received;
    EXPECT_EQ(received.find("dropped to DOS"), std::string::npos) << received;
    struct stat st;
    EXPECT_NE(stat((dir.path() + "/SHELL-RAN").c_str(), &st), 0) << "a shell ran";
    EXPECT_NE(dir.read("kelvane.log"), "") << "what the door said is in the log";
}

// A drop file's handle that is the door's own terminal, refused (comm type
// 2 wants a socket) with no line named: the refusal is told in the log,
// not to the caller on that terminal.
TEST_F(OwnTerminal, RefusedHandleOnTheBbsTerminalToldOffIt)
{
    dir.write("DOOR32.SYS", "2\r\n0\r\n0\r\nA BBS 1.0\r\n7\r\nWanda Caller\r\nWandaC\r\n77\r\n45\r\n1\r\n3\r\n");
    dir.write("door.cfg", "DOOR32\n" + dir.path() + "\nSysop Sam\nThe Board\n0\n");
    DoorProcess door = start({{"KELVANE_LOG", dir.path() + "/kelvane.log"}}, true);
    EXPECT_EQ(door.wait(5), 1);
    received += line->read_for(0.3);
    EXPECT_EQ(received, "") << "nothing for the caller";
    EXPECT_NE(dir.read("kelvane.log").find("ERROR: Unable to open comm handle 0 for COM1: not a socket"),
              std::string::npos)
        << dir.read("kelvane.log");
}

// The caller on descriptor 0 and the sysop's screen on a terminal the
// sysop names: the screen and the sysop's keys are there; when that
// terminal goes away the session goes on, its screen in memory.
TEST_F(OwnTerminal, NamedConsoleWithTheCallerOnDescriptorZero)
{
    for (const std::string& name : {std::string("stdio"), std::string("fd:0")}) {
        SCOPED_TRACE(name);
        PtyPair& caller = new_line();
        auto console = std::make_unique<PtyPair>();
        DoorProcess door = start({{"KELVANE_COM1", name}, {"KELVANE_CONSOLE", console->slave}}, true);
        until("Press any key to Continue...");
        std::string shown = console->read_for(10, "Time Left:  45");
        EXPECT_NE(shown.find("Time Left:  45"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Jane Caller"), std::string::npos) << shown;
        console->write_all("\x1b[18~");  // F7: five minutes more
        shown = console->read_for(10, "50");  // only the cells that changed
        EXPECT_NE(shown.find("50"), std::string::npos) << shown;
        console.reset();  // the sysop's session logged out
        caller.write_all("x");
        until("I hope you enjoyed this little tutorial!\n\r\n\r\x1b[0;1;37;40mPress any key to Continue...");
        caller.write_all("\r");
        until(stream_closing(true));
        EXPECT_EQ(door.wait(), 0) << door.console();
        EXPECT_EQ(received, whole_tutorial());
    }
}

// A console named that is the caller's own terminal is refused: the
// caller still gets only the tutorial.
TEST_F(OwnTerminal, NamedConsoleThatIsTheCallersLineIsRefused)
{
    DoorProcess door = start({{"KELVANE_COM1", "stdio"}, {"KELVANE_CONSOLE", "/dev/tty"}}, false);
    run_tutorial(door);
    EXPECT_NE(door.console().find("kelvane: cannot show the sysop's screen: KELVANE_CONSOLE=/dev/tty is the "
                                  "caller's line\n"),
              std::string::npos)
        << door.console();
}

// Three nodes on one log at once, each with its caller on a socket that
// is also its standard error: every line whole.
TEST(SessionLog, ThreeNodesAppendingAtOnce)
{
    TempDir dir;
    const std::string log = dir.path() + "/all.log";
    std::vector<std::unique_ptr<DoorProcess>> doors;
    std::vector<int> callers;
    for (int node = 1; node <= 3; node++) {
        const std::string d = "node" + std::to_string(node);
        dir.mkdir(d);
        dir.write(d + "/DOOR.SYS", drop_on_node(node));
        dir.write(d + "/door.cfg", "GAP\n" + dir.path() + "/" + d + "\nSysop Sam\nThe Board\n0\n");
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        doors.push_back(std::make_unique<DoorProcess>(
            std::vector<std::string>{bin, "door.cfg"}, dir.path() + "/" + d,
            std::vector<std::pair<std::string, std::string>>{{"KELVANE_COM1", "stdio"}, {"KELVANE_LOG", log}},
            std::map<int, int>{{STDIN_FILENO, sv[1]}, {STDOUT_FILENO, sv[1]}, {STDERR_FILENO, sv[1]}}));
        close(sv[1]);
        callers.push_back(sv[0]);
    }
    std::vector<std::thread> drivers;
    std::vector<std::string> got(3);
    for (int i = 0; i < 3; i++) {
        drivers.emplace_back([&, i] {
            // Each prompt answered once, as it comes.
            size_t answered = 0;
            for (;;) {
                char buf[4096];
                const ssize_t n = recv(callers[size_t(i)], buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                std::string& g = got[size_t(i)];
                g.append(buf, size_t(n));
                size_t prompts = 0;
                for (size_t at = 0; (at = g.find("Continue...", at)) != std::string::npos; at++)
                    prompts++;
                for (; answered < prompts; answered++)
                    send(callers[size_t(i)], "\r", 1, MSG_NOSIGNAL);
            }
        });
    }
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(doors[size_t(i)]->wait(20), 0) << doors[size_t(i)]->console();
    for (int fd : callers)
        shutdown(fd, SHUT_RDWR);
    for (std::thread& t : drivers)
        t.join();
    for (int fd : callers)
        close(fd);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(got[size_t(i)], whole_tutorial()) << "node " << i + 1;
    const std::string text = dir.read("all.log");
    const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d node ([123]): (session start: Jane Caller on COM1, standard input and output at 2400 bps, 45 minutes allowed|session end: the end of the tutorial, 0 minutes on, exit code 0|Kelvane: Jane Caller's session ended: the end of the tutorial \(exit code 0\)))");
    std::istringstream lines(text);
    int count[4] = {};
    for (std::string l; std::getline(lines, l);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << "a line cut or mixed: " << l;
        count[std::stoi(m[1])]++;
    }
    for (int node = 1; node <= 3; node++)
        EXPECT_EQ(count[node], 3) << text;
}

}  // namespace

namespace {

// The session's last line comes after the caller's last bytes: with the
// caller reading slowly, the console has it only once the caller has read
// the closing text and the colour reset.
TEST(SessionEnd, LastLineAfterTheCallersLastBytes)
{
    TempDir dir;
    dir.write("DOOR.SYS", drop_on_node(1));
    dir.write("door.cfg", "GAP\n" + dir.path() + "\nSysop Sam\nThe Board\n0\n");
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    const int small = 4096;
    setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    DoorProcess door({bin, "door.cfg"}, dir.path(), {{"KELVANE_COM1", "stdio"}},
                     {{STDIN_FILENO, sv[1]}, {STDOUT_FILENO, sv[1]}});
    close(sv[1]);
    // Both answers typed ahead, nothing read: the end of the session is
    // still on its way when the door ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(send(sv[0], "x\r", 2, 0), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::mutex mu;
    std::string got;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (;;) {
            char buf[128];
            const ssize_t n = recv(sv[0], buf, sizeof buf, 0);
            if (n <= 0)
                break;
            {
                std::lock_guard<std::mutex> g(mu);
                got.append(buf, size_t(n));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // about 6 KB a second
        }
        done.store(true);
    });
    std::string at_last_line;
    for (int i = 0; i < 1000 && at_last_line.empty(); i++) {
        if (door.console().find("session ended") != std::string::npos) {
            std::lock_guard<std::mutex> g(mu);
            at_last_line = got;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(door.wait(), 0) << door.console();
    shutdown(sv[0], SHUT_RDWR);
    reader.join();
    close(sv[0]);
    EXPECT_EQ(got, whole_tutorial());
    EXPECT_EQ(at_last_line, whole_tutorial()) << "the caller had not got all when the console said the end";
}

}  // namespace

namespace {

// A command line refused under inetd, whose socket is the door's standard
// input, output and error: the refusal is told in the log, never to the
// caller, whatever the fault and wherever the line and the log stand.
TEST(RefusedCommandLine, ToldOffTheCallersSocket)
{
    TempDir dir;
    dir.write("door32.cfg", "DOOR32\n.\nSysop Sam\nThe Board\n0\n");
    const std::string log = dir.path() + "/door.log";
    const std::vector<std::vector<std::string>> faults = {
        {"--drop", dir.path() + "/NOPE.SYS", "--line", "telnet:0", "--log", log},
        {"--log", log, "--bogus", "--line", "telnet:0"},
        {"--line", "telnet:0", "--node", "x", "--log", log},
    };
    for (const auto& fault : faults) {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        std::vector<std::string> args = {bin, dir.path() + "/door32.cfg"};
        args.insert(args.end(), fault.begin(), fault.end());
        DoorProcess door(args, dir.path(), {}, {{STDIN_FILENO, sv[1]}, {STDOUT_FILENO, sv[1]}, {STDERR_FILENO, sv[1]}});
        close(sv[1]);
        EXPECT_EQ(door.wait(10), 1);
        EXPECT_EQ(read_fd_for(sv[0], 1), "") << fault[1];
        close(sv[0]);
        const std::string text = dir.read("door.log");
        EXPECT_NE(text.find("kelvane: "), std::string::npos) << text;
        EXPECT_NE(text.find("Try 'kelvane --help'."), std::string::npos) << text;
        unlink(log.c_str());
    }
}

}  // namespace
