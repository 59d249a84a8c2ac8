// While output to the caller waits (XOFF, CTS, the transmitter), the sysop's
// F9 and the caller's time limit still end the door, a caller who takes
// nothing is given up, and the ending itself is bounded.
#include <string>

#include "door/input.h"
#include "door/output.h"
#include "door/startup.h"
#include "tests/support/child.h"
#include "tests/support/sim_fixture.h"

namespace {

constexpr uint16_t F6 = 0x4000;
constexpr uint16_t F9 = 0x4300;
const std::string XOFF = "\x13", XON = "\x11";

// The characters of a saved text buffer, rows one after the other.
std::string screen_chars(const std::string& screen)
{
    std::string s;
    for (size_t i = 0; i < screen.size(); i += 2)
        s += screen[i];
    return s;
}

class OutputWait : public SimTest {};

TEST_F(OutputWait, F9EndsTheDoorWhileXoffHoldsOutput)
{
    remote_caller();
    sim_uart_receive(XOFF);
    sim_at(5000, [] {
        sim_push_text("ab");
        sim_push_key(F9);  // behind other keys
    });
    const ChildResult r = run_child([] {
        atexit(door_exit_handler);
        door_puts("held");
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sent, "") << "nothing passes the caller's XOFF, the colour reset neither";
    EXPECT_GE(r.ended_ms, 5000);
    EXPECT_LE(r.ended_ms, 5000 + 2100) << "the ending waits two seconds for the line at the most";
    EXPECT_EQ(r.console, "Kelvane: the session ended: the sysop's F9 (exit code 0)\n")
        << "the caller is still there: no carrier message";
}

// The held keys come to the door's next read in the order typed, ahead of
// those that waited in the keyboard once fifteen were held: none is lost.
TEST_F(OutputWait, KeysTypedMeanwhileWaitInOrder)
{
    remote_caller();
    sim_uart_receive(XOFF);
    sim_at(1000, [] { sim_push_text("first"); });
    sim_at(2000, [] {
        sim_push_key(F6);
        sim_push_text("second-and");
    });
    sim_at(2500, [] { sim_push_text("-more"); });
    sim_at(3000, [] { sim_uart_receive(XON); });
    door_puts("x");
    EXPECT_EQ(sim_uart_sent(), "x");
    EXPECT_GE(sim_now_ms(), 3000);
    EXPECT_EQ(sim_keys_waiting(), 21u) << "fifteen held, six behind them: past the buffer until it is read";
    std::string got;
    while (door_key_pressed())
        got += char(door_getch());
    EXPECT_EQ(got, "firstsecond-and-more");
    EXPECT_EQ(door.minutes_allowed, 55) << "F6 waited its turn, then acted";
    EXPECT_TRUE(sim_tones().empty()) << "no key dropped, no beep";
}

// The time limits still end the session while XOFF holds output: the
// caller's time, and the inactivity limit, since XOFF held with no other
// byte is no activity.
struct HeldEndingCase {
    const char* name;
    int16_t minutes_allowed;
    const char* message;
    long from_ms, to_ms;
};
class HeldEnding : public OutputWait, public ::testing::WithParamInterface<HeldEndingCase> {};

TEST_P(HeldEnding, EndsTheSessionWithItsMessage)
{
    const HeldEndingCase& c = GetParam();
    remote_caller();
    door.minutes_allowed = c.minutes_allowed;
    sim_uart_receive(XOFF);
    const ChildResult r = run_child([] { door_puts("held"); });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(screen_chars(r.screen).find(c.message), std::string::npos) << "the message on the sysop's screen";
    EXPECT_EQ(r.sent, "") << "the caller takes nothing while XOFF holds";
    EXPECT_GE(r.ended_ms, c.from_ms);
    EXPECT_LE(r.ended_ms, c.to_ms);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldEnding, ::testing::Values(
    // two seconds for the line, then the pause
    HeldEndingCase{"time_limit", 1, "Sorry, your time has expired!", 60000, 60000 + 2100 + 1000},
    // three periods of more than 60 s, then the pause
    HeldEndingCase{"inactivity_limit", 45, "Keyboard input time has expired!", 183000 + 1000, 184000 + 2100 + 1000}),
    [](const auto& info) { return std::string(info.param.name); });

// Any byte from the caller, XON or another, starts the count again as a
// key would: a hold renewed before the limit never reaches it.
struct RenewCase {
    const char* name;
    const char* renew;  // sent at 150 s, XOFF right behind it
};
class XoffRenewed : public OutputWait, public ::testing::WithParamInterface<RenewCase> {};

TEST_P(XoffRenewed, CountStartsAgain)
{
    remote_caller();
    door.minutes_allowed = 45;
    sim_uart_receive(XOFF);
    sim_at(150000, [] { sim_uart_receive(std::string(GetParam().renew) + XOFF); });
    const ChildResult r = run_child([] { door_puts("held"); });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_GE(r.ended_ms, 150000 + 183000 + 1000) << "counted from the last byte";
    EXPECT_LE(r.ended_ms, 150000 + 184000 + 2100 + 1000);
    EXPECT_NE(screen_chars(r.screen).find("Keyboard input time has expired!"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, XoffRenewed,
    ::testing::Values(RenewCase{"xon", "\x11"}, RenewCase{"other_byte", "a"}),
    [](const auto& info) { return std::string(info.param.name); });

// One whole time-out without a byte taken: the session ends as on lost
// carrier, not after one time-out for every byte left.
TEST_F(OutputWait, CallerWhoTakesNothingIsGone)
{
    remote_caller();
    sim_uart_set_stuck(true);
    const ChildResult r = run_child([] {
        atexit(door_exit_handler);
        door_puts("never taken, and more");
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.console, "\nCarrier Lost!!!!!\n\a\aKelvane: the session ended: carrier lost (exit code 0)\n");
    EXPECT_EQ(r.sent, "");
    EXPECT_GE(r.ended_ms, 118000);
    EXPECT_LT(r.ended_ms, 121000);
}

// The carrier lost while XOFF holds output ends the hold, and the door's
// next wait for the caller ends the door.
TEST_F(OutputWait, CarrierLostWhileXoffHoldsOutput)
{
    remote_caller();
    sim_uart_receive(XOFF);
    sim_at(5000, [] { sim_uart_set_dcd(false); });
    const ChildResult r = run_child([] {
        atexit(door_exit_handler);
        door_puts("held");
        door_getch();
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.console, "\nCarrier Lost!!!!!\n\a\aKelvane: the session ended: carrier lost (exit code 0)\n");
    EXPECT_EQ(r.sent.substr(0, 4), "held");
    EXPECT_GE(r.ended_ms, 5000);
    EXPECT_LE(r.ended_ms, 5000 + 2100);
}

// The exit handler's colour reset goes out if the line takes it within the
// ending's two seconds, and is dropped after that.
struct EndingCase {
    const char* name;
    long xon_at_ms;
    const char* sent;
};
class OutputEnding : public OutputWait, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(OutputEnding, ResetSentWithinTheBound)
{
    remote_caller();
    sim_uart_receive(XOFF);
    sim_at(GetParam().xon_at_ms, [] { sim_uart_receive(XON); });
    const ChildResult r = run_child([] {
        atexit(door_exit_handler);
        exit(0);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sent, GetParam().sent);
    EXPECT_LE(r.ended_ms, 2100);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputEnding,
    ::testing::Values(EndingCase{"line_free_in_time", 1500, "\x1b[0;37;40m"}, EndingCase{"line_held_too_long", 2500, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
