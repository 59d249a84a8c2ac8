// Every unit test starts from a PC just switched on and a door not yet started.
#pragma once
#include <gtest/gtest.h>

#include "app/tutorial.h"
#include "console/ansi.h"
#include "console/screen.h"
#include "door/output.h"
#include "door/session.h"
#include "door/status.h"
#include "platform/sim/sim.h"
#include "serial/com.h"

class SimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim_reset();
        screen_reset();
        ansi_state_reset();
        com_reset();
        door_session_reset();
        door_wait_reset();
        status_help = 0;
        in_chat = 0;
        rip = 0;
        start_time = StartTime{12, 0, 0};  // the door started as the clock did
    }
    // A remote caller on COM1 at 2400 bit/s: the port open, nothing sent yet.
    void remote_caller()
    {
        door.baud_rate = 2400;
        door.com_port = 1;
        com_open(1);
        sim_uart_clear_sent();
    }
};
