// Every unit test starts from a PC just switched on and a door not yet started.
#pragma once
#include <gtest/gtest.h>

#include "tests/support/sim_reset.h"

class SimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim_door_reset();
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
