// Waiting for keys, with the virtual clock: the time limits without waiting.
#include <string>

#include "door/input.h"
#include "door/output.h"
#include "door/startup.h"
#include "tests/support/child.h"
#include "tests/support/sim_fixture.h"

namespace {

// Feeds keys from a simulated keyboard and bytes from a simulated serial line to the door's key
// reader, and checks which it returns first and when a wait ends. Tests that expect a key call the
// reader directly, with later events scheduled by sim_at. Where the session is expected to end,
// the call runs in a child process, and its exit code, sent bytes, console text and virtual end
// time are compared. Clock and session start are set together before time is advanced.
constexpr uint16_t F6 = 0x4000;

class Input : public SimTest {
protected:
    void start_at(int h, int m, int s)
    {
        sim_set_time(h, m, s);
        start_time = StartTime{int16_t(h), int16_t(m), int16_t(s)};
    }
    void remote()
    {
        door.baud_rate = 2400;
        com_open(1);
    }
};

TEST_F(Input, WaitingKeyComesAtOnceWhateverTheLimits)
{
    remote();
    start_at(12, 0, 0);
    // No minutes left and no carrier would each end a wait, so getting both keys shows that
    // waiting input is taken before those checks.
    door.minutes_allowed = 0;
    sim_uart_set_dcd(false);
    sim_push_text("k");
    EXPECT_EQ(door_getch(), 'k');
    sim_uart_receive("c");
    EXPECT_EQ(door_getch(), 'c');
    EXPECT_EQ(sim_idle_calls(), 0);
}

TEST_F(Input, LocalKeyBeforeTheCallersByte)
{
    remote();
    sim_uart_receive("r");
    sim_push_text("l");
    EXPECT_EQ(door_key_pressed(), 1);
    EXPECT_EQ(door_getch(), 'l');
    EXPECT_EQ(door_getch(), 'r');
    EXPECT_EQ(door_key_pressed(), 0);
    // Built with a length, because a plain "\0" literal would convert to an empty string and send
    // nothing.
    sim_uart_receive(std::string(1, '\0'));
    EXPECT_EQ(door_getch(), 0) << "a NUL from the caller is a key";
}

TEST_F(Input, LocalSessionNeverLooksAtTheLine)
{
    sim_uart_receive("r");  // the port is not even open
    EXPECT_EQ(door_key_pressed(), 0);
    sim_at(2000, [] { sim_push_text("z"); });
    EXPECT_EQ(door_getch(), 'z');
}

TEST_F(Input, ExtendedKeysPassThrough)
{
    // The low byte is zero, so the key has no character and is returned as 256 plus its scan code:
    // 256 + 0x48 (72) = 328.
    sim_push_key(0x4800);  // Up
    EXPECT_EQ(door_getch(), 328);
}

TEST_F(Input, InactivityEndsAfterThreePeriods)
{
    remote();
    start_at(12, 0, 0);
    const ChildResult r = run_child([] { door_getch(); });
    EXPECT_EQ(r.exit_code, 0);
    // The comparison stops before the grey-on-black sequence that follows the message.
    EXPECT_EQ(r.sent.substr(0, r.sent.find("\x1b[0;37;40m")),
              "\x1b[0;1;33;40m\n\rKeyboard input time has expired!\n\r")
        << "yellow on black, no warning before it";
    EXPECT_EQ(r.console, "");
    // 183000 is three times 61 s, as a period ends once more than 60 whole seconds have passed.
    EXPECT_GE(r.ended_ms, 183000 + 1000) << "three periods of more than 60 s, then the pause";
    EXPECT_LT(r.ended_ms, 186000 + 1000);
}

TEST_F(Input, SysopKeyStartsThePeriodsOver)
{
    start_at(12, 0, 0);
    // Two periods take 122 s and the third would end at 183 s, so a key at 125 s falls inside the
    // third.
    sim_at(125000, [] { sim_push_key(F6); });  // after two periods
    const ChildResult r = run_child([] { door_getch(); });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_GE(r.ended_ms, 125000 + 183000) << "another three full periods";
    EXPECT_LT(r.ended_ms, 125000 + 187000);
}

TEST_F(Input, TimeUsedUp)
{
    remote();
    start_at(12, 0, 0);
    door.minutes_allowed = 1;
    sim_advance_ms(61000);
    const ChildResult r = run_child([] { door_getch(); });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sent.substr(0, r.sent.find("\x1b[0;37;40m")),
              "\x1b[0;1;33;40m\n\rSorry, your time has expired!\n\r");
    EXPECT_EQ(r.console, "") << "the caller is still there: no carrier message";
}

// A caller who keeps keys waiting never lets a wait begin; once such a run
// has lasted a few ticks, the wait's checks run anyway: the time used up
// ends the session.
TEST_F(Input, TimeUsedUpInARunOfWaitingKeys)
{
    remote();
    start_at(12, 0, 0);
    door.minutes_allowed = 1;
    const ChildResult r = run_child([] {
        sim_uart_receive("a");
        if (door_getch() != 'a' || sim_idle_calls() != 0)
            exit(3);  // the first key of a run comes at once
        sim_advance_ms(61000);
        // A byte is queued before every call, so none has to wait; the bound turns a session that
        // fails to end into exit code 4.
        for (int i = 0; i < 100; i++) {
            sim_uart_receive("k");
            door_getch();
        }
        exit(4);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.sent.substr(0, r.sent.find("\x1b[0;37;40m")),
              "\x1b[0;1;33;40m\n\rSorry, your time has expired!\n\r");
}

TEST_F(Input, CarrierLossEndsAtOnce)
{
    remote();
    start_at(12, 0, 0);
    sim_at(5000, [] { sim_uart_set_dcd(false); });
    const ChildResult r = run_child([] {
        atexit(door_exit_handler);
        door_getch();
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.console, "\nCarrier Lost!!!!!\n\a\aKelvane: the session ended: carrier lost (exit code 0)\n");
}

TEST_F(Input, MinutesAcrossMidnight)
{
    start_at(23, 59, 30);
    // 70 s is one whole minute, leaving 59 of 60, although the time of day has gone backwards.
    sim_advance_ms(70000);  // 00:00:40 the next day
    EXPECT_EQ(door_minutes_on(), 1);
    door.minutes_allowed = 60;
    EXPECT_EQ(door_minutes_left(), 59);
}

TEST_F(Input, PeriodAcrossMidnightDoesNotEndEarly)
{
    start_at(23, 59, 0);
    sim_at(170000, [] { sim_push_text("k"); });  // 00:01:50, within the third period
    EXPECT_EQ(door_getch(), 'k');
}

TEST_F(Input, StatusBarRedrawnEachPeriod)
{
    start_at(12, 0, 0);
    door.minutes_allowed = 10;
    // Two periods end at 122 s, when two of the ten minutes are used: the bar shows 8 before the
    // key arrives.
    sim_at(125000, [] { sim_push_text("k"); });
    door_getch();
    EXPECT_EQ(sim_row_text(25).substr(65, 14), "Time Left:   8") << "redrawn at the end of the second period";
}

}  // namespace
