// What the sysop pastes is typed, whole and in order, though the door's
// keyboard holds only 15 keys: in the door's own terminal and through a
// watcher. And watchers that flood the door with packets do not hold it up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/e2e/remote_caller.h"

namespace {

const std::string PROMPT = "Press any key to Continue...";
const std::string CHAT = "Chat mode entered..........\n\r\n\r";
const std::string PASTE = "hello from sysop, a pasted line longer than fifteen keys";

// The characters of a stream without its colour sequences.
std::string text_of(const std::string& s) { return std::regex_replace(s, std::regex("\x1b\\[[0-9;]*m"), ""); }

std::string node3_drop() { return door_sys("COM1:", "2400", "GR", "45", "3"); }

class Paste : public RemoteCaller {
protected:
    std::string run_dir() const { return dir.path() + "/run"; }
    std::string env() const { return "KELVANE_RUN_DIR=" + shell_quote(run_dir()); }

    // Pasted at `where` in the chat, the line reaches the caller as the
    // chat's typing; F9 there then ends the door.
    void paste_in_chat(Tmux& where)
    {
        where.keys("F10");
        until(CHAT);
        where.paste(PASTE);
        const size_t chat = received.size();
        for (int tries = 0; tries < 30 && text_of(received.substr(chat)).find(PASTE) == std::string::npos; tries++)
            received += caller.read_for(0.5);
        EXPECT_NE(text_of(received.substr(chat)).find(PASTE), std::string::npos)
            << "the whole paste, in order: " << text_of(received.substr(chat));
        where.keys("Escape");
        until("Chat mode ended..........");
        where.keys("F9");
    }
};

TEST_F(Paste, IntoTheDoorsTerminal)
{
    start(door_sys("COM1:", "9600"));
    until(PROMPT);
    paste_in_chat(*sysop);
    EXPECT_TRUE(sysop->wait_for("EXIT=")) << sysop->screen_text();
}

// Lines pasted into the chat while the caller's XOFF holds the echo: the
// sysop's keys keep coming while it waits, and none of them is lost.
TEST_F(Paste, LinesIntoTheChatWhileTheEchoWaits)
{
    start(door_sys("COM1:", "2400"));
    until(PROMPT);
    sysop->keys("F10");
    until(CHAT);
    std::string lines;
    for (int i = 0; i < 10; i++)
        lines += "line" + std::to_string(i) + " abcdefghijklmnopqrstuvwxyz0123456789\n";
    const size_t chat = received.size();
    caller.write_all("\x13");  // XOFF
    usleep(300000);
    sysop->paste(lines);
    usleep(1000000);
    caller.write_all("\x11");  // XON
    const auto seen = [&] {
        const std::string text = std::regex_replace(text_of(received.substr(chat)), std::regex("[\r\n]+"), "\n");
        return text.find(std::regex_replace(lines, std::regex("\n"), "\n")) != std::string::npos;
    };
    for (int tries = 0; tries < 40 && !seen(); tries++)
        received += caller.read_for(0.5);
    EXPECT_TRUE(seen()) << "every line, whole and in order: " << text_of(received.substr(chat));
    sysop->keys("Escape");
    until("Chat mode ended..........");
    sysop->keys("F9");
    EXPECT_TRUE(sysop->wait_for("EXIT=")) << sysop->screen_text();
}

TEST_F(Paste, ThroughAWatcher)
{
    start(node3_drop(), "0", "", env(), "door.cfg </dev/null >door.out 2>door.err");
    std::unique_ptr<Tmux> door_pane = std::move(sysop);
    until(PROMPT);
    sysop = std::make_unique<Tmux>("cd " + shell_quote(dir.path()) + " && " + env() + " " +
                                   shell_quote(KELVANE_BIN) + " --watch 3; echo WATCH-EXIT=$?");
    ASSERT_TRUE(sysop->wait_for("Time Left:")) << sysop->screen_text();
    paste_in_chat(*sysop);
    EXPECT_TRUE(door_pane->wait_for("EXIT=")) << door_pane->screen_text();
}

// Four watchers send sysop keys as fast as they can (F6 and F7, which
// cancel out, so that the keyboard is always full); a fifth's F9 still
// ends the session within a few seconds.
TEST_F(Paste, FloodingWatchersDoNotHoldTheDoor)
{
    start(node3_drop(), "0", "", env(), "door.cfg </dev/null >door.out 2>door.err");
    until(PROMPT);
    const auto connect_watcher = [&] {
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un a = {};
        a.sun_family = AF_UNIX;
        snprintf(a.sun_path, sizeof a.sun_path, "%s/node3", run_dir().c_str());
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return fd;
    };
    std::atomic<bool> stop{false};
    std::vector<std::thread> flooders;
    std::vector<int> fds;
    for (int i = 0; i < 4; i++) {
        fds.push_back(connect_watcher());
        flooders.emplace_back([&stop, fd = fds.back(), i] {
            const uint8_t key[3] = {'K', 0x00, uint8_t(i % 2 ? 0x40 : 0x41)};
            while (!stop.load() && send(fd, key, sizeof key, MSG_NOSIGNAL) == 3) {
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the flood under way
    const int sysop_fd = connect_watcher();
    const uint8_t f9[3] = {'K', 0x00, 0x43};
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(send(sysop_fd, f9, sizeof f9, MSG_NOSIGNAL), 3);
    const bool ended = sysop->wait_for("EXIT=", 8);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    stop.store(true);
    for (int fd : fds)
        shutdown(fd, SHUT_RDWR);
    for (std::thread& t : flooders)
        t.join();
    for (int fd : fds)
        close(fd);
    close(sysop_fd);
    ASSERT_TRUE(ended) << "F9 ignored under the flood: " << sysop->screen_text();
    EXPECT_LT(took, 5.0);
}

}  // namespace
