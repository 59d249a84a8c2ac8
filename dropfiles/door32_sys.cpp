// DOOR32.SYS, the drop file of BBSes that hand the door the caller's
// connection by its handle: the first 11 lines.
#include "door/reading.h"
#include "door/session.h"
#include "dropfiles/dropfiles.h"
#include "platform/ports.h"

namespace {
constexpr int32_t COMM_SERIAL = 1;
constexpr int32_t COMM_TELNET = 2;
}  // namespace

void read_door32_sys()
{
    open_drop_file("DOOR32.SYS", "rt");
    reading_begin(11);  // its last line, for the note of a file short of it
    const int32_t comm = drop_number();                 // 1: 0 local, 1 serial, 2 telnet
    const int32_t handle = drop_number();               // 2: the comm handle
    const int32_t speed = drop_number();                // 3
    drop_skip(2);                                       // 4-5: the BBS software, the user's record
    drop_text(door.user_name);                          // 6: the real name
    drop_text(door.alias);                              // 7
    door.security_level = int16_t(drop_number());       // 8
    door.minutes_allowed = int16_t(drop_number());      // 9: minutes (some BBSes write seconds)
    door.ansi = drop_number() >= 1 ? 1 : 0;             // 10: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 all
    door.node = int16_t(drop_number());                 // 11
    drop_close();
    if (comm != COMM_SERIAL && comm != COMM_TELNET) {
        drop_speed_if_named(speed);  // a local caller, unless the sysop named the line
        return;
    }
    port_link_handle(1, comm == COMM_TELNET ? PORT_HANDLE_TELNET : PORT_HANDLE_SERIAL, handle);
    door.com_port = 1;
    door.baud_rate = speed;
    drop_speed_given();  // line 3 of a telnet caller is often 0
}
