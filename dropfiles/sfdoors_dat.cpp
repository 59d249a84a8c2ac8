// SFDOORS.DAT, the Spitfire family's drop file: the first 24 lines.
#include "door/reading.h"
#include "door/session.h"
#include "door/text.h"
#include "dropfiles/dropfiles.h"

void read_sfdoors_dat()
{
    open_drop_file("SFDOORS.DAT", "rt");
    reading_begin(24);  // its last line, for the note of a file short of it
    drop_skip(1);                                          // 1
    drop_text(door.user_name);                             // 2
    drop_skip(2);                                          // 3-4
    door.baud_rate = drop_number();                        // 5: 0 is a local caller
    door.com_port = int16_t(drop_number());                // 6: the number alone, no COM
    door.minutes_allowed = int16_t(drop_number());         // 7
    drop_skip(2);                                          // 8-9
    door.ansi = drop_flag("TRUE");                         // 10
    door.security_level = int16_t(drop_number());          // 11
    drop_skip(9);                                          // 12-20
    drop_error_correcting("TRUE");                         // 21
    drop_skip(2);                                          // 22-23
    door.node = int16_t(drop_number());                    // 24
    copy_text(door.alias, door.user_name, DOOR_TEXT);
    drop_close();
}
