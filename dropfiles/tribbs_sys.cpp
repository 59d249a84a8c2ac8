// TRIBBS.SYS, the TriBBS family's drop file: the first 19 lines.
#include "door/reading.h"
#include "door/session.h"
#include "dropfiles/dropfiles.h"

void read_tribbs_sys()
{
    open_drop_file("TRIBBS.SYS", "rt");
    reading_begin(19);  // its last line, for the note of a file short of it
    drop_skip(1);                                          // 1
    drop_text(door.user_name);                             // 2
    drop_skip(1);                                          // 3
    door.security_level = int16_t(drop_number());          // 4
    drop_skip(1);                                          // 5
    door.ansi = drop_flag("Y");                            // 6
    door.minutes_allowed = int16_t(drop_number());         // 7
    drop_text(door.phone);                                 // 8
    drop_skip(2);                                          // 9-10
    door.node = int16_t(drop_number());                    // 11
    door.com_port = int16_t(drop_number());                // 12: the number alone
    door.baud_rate = drop_number();                        // 13: 0 is a local caller
    drop_skip(2);                                          // 14-15
    drop_error_correcting("Y");                            // 16
    drop_skip(2);                                          // 17-18
    drop_text(door.alias);                                 // 19
    drop_close();
}
