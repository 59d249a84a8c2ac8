// CHAIN.TXT, the WWIV family's drop file: the first 21 lines.
#include "door/reading.h"
#include "door/session.h"
#include "dropfiles/dropfiles.h"

void read_chain_txt()
{
    open_drop_file("CHAIN.TXT", "rt");
    reading_begin(21);  // its last line, for the note of a file short of it
    drop_skip(1);                                          // 1
    drop_text(door.alias);                                 // 2: the handle, before the name
    drop_text(door.user_name);                             // 3
    drop_skip(7);                                          // 4-10
    door.security_level = int16_t(drop_number());          // 11
    drop_skip(2);                                          // 12-13
    door.ansi = drop_flag("1");                            // 14
    drop_skip(1);                                          // 15
    // 16: seconds left, "3600.00" as often as 3600. A day is 86400 seconds,
    // beyond 16 bits, so the count is kept in 32 and only the minutes in 16.
    door.minutes_allowed = int16_t(drop_number() / 60);
    drop_skip(3);                                          // 17-19
    door.baud_rate = drop_number();                        // 20: 0 (or "KB") is a local caller
    door.com_port = int16_t(drop_number());                // 21: the number alone
    drop_close();
}
