// DOOR.SYS, the GAP family's drop file: the first 36 lines.
#include "door/reading.h"
#include "door/session.h"
#include "dropfiles/dropfiles.h"

void read_door_sys()
{
    open_drop_file("DOOR.SYS", "rt");
    reading_begin(36);  // its last line, for the note of a file short of it
    door.com_port = int16_t(drop_number_after_prefix());  // 1: COM2:
    const int32_t speed = drop_number();                  // 2
    door.baud_rate = door.com_port ? speed : 0;           //    COM0: is a local logon
    drop_skip(1);                                         // 3
    door.node = int16_t(drop_number());                   // 4
    drop_skip(5);                                         // 5-9
    drop_text(door.user_name);                            // 10
    drop_text(door.city);                                 // 11
    drop_text(door.phone);                                // 12
    drop_skip(2);                                         // 13-14
    door.security_level = int16_t(drop_number());         // 15
    drop_skip(3);                                         // 16-18
    door.minutes_allowed = int16_t(drop_number());        // 19
    door.ansi = drop_flag("GR");                          // 20
    drop_skip(15);                                        // 21-35
    drop_text(door.alias);                                // 36
    drop_close();
}
