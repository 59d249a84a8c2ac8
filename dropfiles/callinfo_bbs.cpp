// CALLINFO.BBS, the Wildcat family's drop file: the first 35 lines.
#include "door/reading.h"
#include "door/session.h"
#include "door/text.h"
#include "dropfiles/dropfiles.h"

namespace {
// Line 2 is a code, not a speed; any other number, a bit rate included,
// leaves the speed alone (a line the sysop names still makes the caller
// remote).
constexpr int32_t callinfo_speeds[] = {2400, 300, 1200, 9600, 19200, 0};
constexpr int32_t CALLINFO_SPEED_CODES = sizeof callinfo_speeds / sizeof callinfo_speeds[0];
}  // namespace

void read_callinfo_bbs()
{
    open_drop_file("CALLINFO.BBS", "rt");
    reading_begin(35);  // its last line, for the note of a file short of it
    drop_text(door.user_name);                             // 1
    const int32_t code = drop_number();                    // 2: 5 is a local caller
    if (code >= 0 && code < CALLINFO_SPEED_CODES)
        door.baud_rate = callinfo_speeds[code];
    drop_text(door.city);                                  // 3
    door.security_level = int16_t(drop_number());          // 4
    door.minutes_allowed = int16_t(drop_number());         // 5
    door.ansi = drop_flag("COLOR");                        // 6
    drop_skip(10);                                         // 7-16
    drop_text(door.phone);                                 // 17
    drop_skip(11);                                         // 18-28
    door.com_port = int16_t(drop_number_after_prefix());   // 29: COM2
    drop_skip(3);                                          // 30-32
    drop_error_correcting("MNP/ARQ Connection");           // 33
    drop_skip(1);                                          // 34
    door.node = int16_t(drop_number());                    // 35
    copy_text(door.alias, door.user_name, DOOR_TEXT);
    drop_close();
}
