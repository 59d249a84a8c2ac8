// DORINFOn.DEF, the RBBS family's drop file: the first 12 lines.
#include <cstdio>
#include <cstring>

#include "door/reading.h"
#include "door/session.h"
#include "door/startup.h"
#include "door/text.h"
#include "dropfiles/dropfiles.h"

namespace {
// A BBS that keeps every node's drop files in one directory writes each
// node's DORINFOn.DEF; one with a directory per node often writes
// DORINFO1.DEF whatever the node. Missing both, the node's own is the
// one the message names.
void open_dorinfo()
{
    char name[24] = "DORINFO1.DEF";
    if (door_node_option > 1 && !door_drop_option_is_file) {
        snprintf(name, sizeof name, "DORINFO%d.DEF", door_node_option);
        if (!drop_file_exists(name) && drop_file_exists("DORINFO1.DEF"))
            copy_text(name, "DORINFO1.DEF", sizeof name);
    }
    open_drop_file(name, "rt");
}
}  // namespace

void read_dorinfo_def()
{
    open_dorinfo();
    reading_begin(12);  // its last line, for the note of a file short of it
    drop_skip(3);                                          // 1-3
    door.com_port = int16_t(drop_number_after_prefix());   // 4: COM2
    door.baud_rate = drop_number();                        // 5: "38400 BAUD,N,8,1" gives 38400
    drop_skip(1);                                          // 6
    drop_text(door.user_name);                             // 7: first name
    // 8: last name, after one blank; the joined name keeps 80 characters
    char last[DOOR_TEXT];
    drop_text(last);
    strncat(door.user_name, " ", DOOR_TEXT - 1 - strlen(door.user_name));
    strncat(door.user_name, last, DOOR_TEXT - 1 - strlen(door.user_name));
    drop_text(door.city);                                  // 9
    door.ansi = drop_flag("1");                            // 10: anything else, 2 included, is no ANSI
    door.security_level = int16_t(drop_number());          // 11
    door.minutes_allowed = int16_t(drop_number());         // 12
    copy_text(door.alias, door.user_name, DOOR_TEXT);
    drop_close();
}
