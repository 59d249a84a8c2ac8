// The tutorial as a caller meets it, on the simulated PC.
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/sim_fixture.h"

namespace {

std::string on_line(const std::string& text)
{
    std::string s;
    for (char c : text)
        s += c == '\n' ? std::string("\n\r") : std::string(1, c);
    return s;
}

const std::string CONTINUE = "\x1b[0;1;37;40mPress any key to Continue...\r" + std::string(28, ' ') + "\r";

const std::string TEXT1_TAIL =
    "their files. Well, basically its because it shows to have the best\n"
    "compression around. Unfortunately, many people do not know about it.\n"
    "This program is designed to help you out\n\n"
    "First of all, download LHA213.EXE. This is the latest version around\n"
    "Sysop Sam has it laying around somewhere.\n\n"
    "Once you get LHA213, make a directory for it and copy it in there.\n"
    "Lets say you created LHA on your C Drive.\n\nMD C:\\LZH\nCOPY C:\\QM\\DOWNLOAD\\LHA213.EXE C:\\LZH\n\n"
    "Then type LHA213.EXE. LHA213.EXE is a self extracting archive. It will\nuncompress a few files.\n\n";
const std::string TEXT2 =
    "Of these, you need LHA.EXE. Read the documentation for the authors \nsuggestions on running the software.\n\n"
    "Usually you will use this: \n\nLHA A [filename] \n\nto add files to/create an archive, and use this: \n\n"
    "LHA E [filename]\n\nto decompress a file.\n"
    "\nI hope you enjoyed this little tutorial!\n\n";

class Tutorial : public SimTest {
protected:
    TempDir dir;
    // A remote caller whose bytes arrive one at each scheduled second.
    // A reply to the query arrives during its pause.
    ChildResult run(const std::string& caller_keys, int16_t ansi = 1, const std::string& reply = "")
    {
        return run_child([&] {
            if (chdir(dir.path().c_str()) != 0)
                abort();
            strcpy(door.sysop_name, "Sysop Sam");
            strcpy(door.door_name, "Kelvane v2.01");
            door.baud_rate = 2400;
            door.ansi = ansi;
            com_open(1);
            atexit(door_exit_handler);
            if (!reply.empty())
                sim_at(700, [reply] { sim_uart_receive(reply); });
            for (size_t i = 0; i < caller_keys.size(); i++) {
                const char k = caller_keys[i];
                sim_at(int64_t(2000 * (i + 1)), [k] { sim_uart_receive(std::string(1, k)); });
            }
            show_banner();
        });
    }
    // Everything up to and including the RIPscrip query.
    static std::string banner()
    {
        return "\x1b[0;1;32;41m\x1b[2J"
               "              Kelvane v2.01  -  the LHA archiver tutorial door              \n\r"
               "\x1b[0;1;34;41m"
               "   Where to get LHA, how to install it, and how to pack and unpack files    \n\r"
               "\x1b[0;1;34;40m\x1b[!";
    }
};

TEST_F(Tutorial, AnsiCallerGetsTheWholeStream)
{
    const ChildResult r = run("ab");
    EXPECT_EQ(r.exit_code, 0);
    const std::string want = banner() + "\x1b[0;1;36;40m" +
                             on_line("\nMany people ask why Sysop Sam uses LHA.EXE for compressing\n" + TEXT1_TAIL) +
                             CONTINUE + "\x1b[0;1;36;40m" + on_line(TEXT2) + CONTINUE +
                             on_line(" Thanks for learning LHA with Kelvane - happy archiving!\n") + "\x1b[0;37;40m";
    EXPECT_EQ(r.sent, want);
}

TEST_F(Tutorial, PlainCallerGetsNoColourAndNoLeadingNewline)
{
    const ChildResult r = run("ab", 0);
    EXPECT_EQ(r.exit_code, 0);
    const std::string want =
        "\x0c"
        "              Kelvane v2.01  -  the LHA archiver tutorial door              \n\r"
        "   Where to get LHA, how to install it, and how to pack and unpack files    \n\r"
        "\x1b[!" +
        on_line("Many people ask why Sysop Sam uses LHA.EXE for compressing\n" + TEXT1_TAIL) +
        "Press any key to Continue...\r" + std::string(28, ' ') + "\r" + on_line(TEXT2) +
        "Press any key to Continue...\r" + std::string(28, ' ') + "\r" +
        on_line(" Thanks for learning LHA with Kelvane - happy archiving!\n");
    EXPECT_EQ(r.sent, want);
}

TEST_F(Tutorial, RipscripReplyInAnyCaseIsDetected)
{
    dir.write("welcome.asc", "WELCOME\n");
    dir.write("help1.asc", "HELP ONE\n");
    dir.write("help2.rip", "HELP TWO RIP\n");
    const ChildResult r = run("abc", 0, "ripscrip015400");
    EXPECT_EQ(r.exit_code, 0);
    const size_t query = r.sent.find("\x1b[!");
    ASSERT_NE(query, std::string::npos);
    EXPECT_EQ(r.sent.substr(query + 3),
              "WELCOME\n\r" + CONTINUE + "HELP ONE\n\r" + CONTINUE + "HELP TWO RIP\n\r" + CONTINUE +
                  on_line(" Thanks for learning LHA with Kelvane - happy archiving!\n") + "\x1b[0;37;40m")
        << "a plain caller who answers is a RIPscrip and ANSI caller from then on";
}

TEST_F(Tutorial, PartialReplyStaysQueuedForTheNextRead)
{
    dir.write("welcome.ans", "NEVER\n");
    const ChildResult r = run("b", 1, "RIPXq");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sent.find("NEVER"), std::string::npos) << "no welcome screen without RIPscrip";
    EXPECT_NE(r.sent.find("\x1b[0;1;36;40m\n\rMany people"), std::string::npos);
    // "q" answered the first prompt, "b" the second; the run ended after it.
    EXPECT_NE(r.sent.find(" Thanks for learning"), std::string::npos);
}

TEST_F(Tutorial, ScreenFileChainsByTerminal)
{
    dir.write("help1.rip", "RIP ONE\n");
    dir.write("help1.asc", "ASC ONE\n");
    dir.write("help2.ans", "ANS TWO\n");
    ChildResult r = run("ab", 1);
    EXPECT_NE(r.sent.find("ASC ONE"), std::string::npos) << "an ANSI caller's chain has no .rip";
    EXPECT_NE(r.sent.find("ANS TWO"), std::string::npos);
    r = run("ab", 0);
    EXPECT_NE(r.sent.find("ASC ONE"), std::string::npos);
    EXPECT_EQ(r.sent.find("ANS TWO"), std::string::npos) << "a plain caller sees only .asc";
    EXPECT_NE(r.sent.find("Of these, you need LHA.EXE"), std::string::npos);
}

TEST_F(Tutorial, ContinuePromptTakesAnExtendedKey)
{
    const ChildResult r = run_child([] {
        strcpy(door.door_name, "Kelvane v2.01");
        atexit(door_exit_handler);
        sim_at(2000, [] { sim_push_key(0x4800); });  // Up
        sim_at(4000, [] { sim_push_key(0x5000); });  // Down
        show_banner();
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sent, "") << "a local session sends nothing to the port";
}

TEST_F(Tutorial, LocalQueryShowsNothing)
{
    const ChildResult r = run_child([] {
        sim_at(2000, [] {  // at the first prompt: the banner rows as the sysop sees them
            const std::string third = sim_row_text(3);
            dos_console_write(third.c_str(), third.size());
            sim_push_text("a");
        });
        sim_at(4000, [] { sim_push_text("b"); });
        show_banner();
    });
    EXPECT_EQ(r.console.substr(0, 1), " ") << "ESC [ ! painted nothing on row 3";
    EXPECT_EQ(r.console.find('!'), std::string::npos);
}

}  // namespace
