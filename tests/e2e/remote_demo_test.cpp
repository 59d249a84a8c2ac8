// make demo-remote as its user meets it, in an 80 x 25 terminal: both
// screens whole, a word on every key that matters, and closing the caller's
// window a real hang-up. Once inside tmux, once in a terminal of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/tmux.h"

namespace {

const std::string demo = "KELVANE_BIN=" + shell_quote(KELVANE_BIN) + " " +
                         shell_quote(std::string(SOURCE_DIR) + "/scripts/remote-demo") + " gap";

// The sysop's screen of the sample's caller, both status rows in view.
void expect_whole_sysop_screen(Tmux& t)
{
    ASSERT_TRUE(t.wait_for("[HOME] For Help")) << t.screen_text();
    const auto rows = t.rows();
    EXPECT_EQ(rows[0].find("Kelvane v2.01  -  the LHA archiver tutorial door"), 14u) << t.screen_text();
    EXPECT_EQ(rows[23].substr(0, 12), " Jane Caller");
    EXPECT_EQ(rows[24].find("(38400)"), 51u);
}

TEST(RemoteDemo, InsideTmux)
{
    Tmux t(demo);  // the test's own tmux: its windows 1 and 2 are the demo's
    t.select("t:kelvane-caller");
    ASSERT_TRUE(t.wait_for("Press Enter to dial the board.")) << t.screen_text();
    EXPECT_TRUE(t.wait_for("C-b 1     the sysop's screen"));
    EXPECT_TRUE(t.wait_for("C-b 2     back to the caller"));
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Press any key to Continue...")) << t.screen_text();
    t.select("t:kelvane-sysop");
    expect_whole_sysop_screen(t);
    t.command("kill-window -t t:kelvane-caller");  // the caller closes the window
    ASSERT_TRUE(t.wait_for("The door ended with code 0. Press Enter to end the demo.")) << t.screen_text();
    EXPECT_NE(t.screen_text().find("Carrier Lost!!!!!"), std::string::npos);
    t.keys("Enter");
    EXPECT_TRUE(t.wait_dead());
}

// The demo's own tmux server, named after the script's process (the pane's
// shell's child), is ended with the test whatever happened.
struct OwnServer {
    std::string name;
    explicit OwnServer(Tmux& t)
    {
        std::ifstream children("/proc/" + t.format("#{pane_pid}") + "/task/" + t.format("#{pane_pid}") + "/children");
        std::string pid;
        if (children >> pid)
            name = "kelvane-demo-" + pid;
    }
    ~OwnServer()
    {
        if (!name.empty() && system(("tmux -L " + name + " kill-server 2>/dev/null").c_str()) != 0) {
            // ended with the demo already
        }
    }
};

TEST(RemoteDemo, OwnTmuxInAnEightyByTwentyFiveTerminal)
{
    Tmux t("env -u TMUX " + demo + "; echo DEMO-OVER");
    ASSERT_TRUE(t.wait_for("Press Enter to dial the board.")) << t.screen_text();
    const OwnServer server(t);
    ASSERT_FALSE(server.name.empty());
    EXPECT_TRUE(t.wait_for("C-b 0     the sysop's screen"));
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Press any key to Continue...")) << t.screen_text();
    t.keys("C-b 0");
    expect_whole_sysop_screen(t);
    t.keys("C-b 1");
    ASSERT_TRUE(t.wait_for("Press any key to Continue...")) << t.screen_text();
    t.keys("C-b '&'");
    ASSERT_TRUE(t.wait_for("(y/n)"));
    t.keys("y");
    ASSERT_TRUE(t.wait_for("The door ended with code 0. Press Enter to end the demo.")) << t.screen_text();
    EXPECT_NE(t.screen_text().find("Carrier Lost!!!!!"), std::string::npos);
    t.keys("Enter");
    EXPECT_TRUE(t.wait_for("DEMO-OVER")) << t.screen_text();
}

}  // namespace
