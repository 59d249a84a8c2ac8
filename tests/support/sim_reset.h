// A PC just switched on and a door not yet started: where every unit test
// and every fuzz input begins.
#pragma once
#include "app/tutorial.h"
#include "console/ansi.h"
#include "console/screen.h"
#include "door/chat.h"
#include "door/clock.h"
#include "door/color.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/limits.h"
#include "door/output.h"
#include "door/session.h"
#include "door/shell.h"
#include "door/snapshot.h"
#include "door/status.h"
#include "door/sysop.h"
#include "door/wait.h"
#include "platform/sim/sim.h"
#include "serial/com.h"

inline void sim_door_reset()
{
    sim_reset();
    screen_reset();
    ansi_state_reset();
    ansi_on_bar_repair(nullptr);  // no door has registered its bar
    com_reset();
    door_session_reset();
    door_wait_reset();
    door_input_reset();
    status_help = 0;
    in_chat = 0;
    status_note(nullptr);
    rip = 0;
    start_time = StartTime{12, 0, 0};  // the door started as the clock did
}
