// The session record, and the whole session's state as before start-up.
#include <cstring>

#include "door/ending.h"
#include "door/reading.h"
#include "door/session.h"
#include "door/startup.h"

// Holds the session's globals and puts them, with the reading state and the command-line options,
// back to their start-up defaults.
DoorSession door;
StartTime start_time;
int16_t door_speed_unsaid;

void door_session_reset()
{
    // A zero baud_rate means a local session, so put_one skips the port.
    memset(&door, 0, sizeof door);
    door.ansi = 1;
    door.minutes_allowed = 60;
    door.node = 1;
    start_time = StartTime{};
    cur_file = nullptr;
    line_buf[0] = path_buf[0] = 0;
    door_end_reason = nullptr;
    door_drop_option = nullptr;
    door_drop_option_is_file = 0;
    door_node_option = 0;
    door_speed_unsaid = 0;
}

namespace {
// The constructor sets the nonzero defaults during static initialization, before read_config fills
// the record.
struct SessionInit {
    SessionInit() { door_session_reset(); }
} session_init;
}  // namespace
