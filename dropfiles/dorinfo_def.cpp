// DORINFO1.DEF, the RBBS family's drop file: the first 12 lines.
#include <cstring>

#include "door/session.h"
#include "dropfiles/dropfiles.h"

void read_dorinfo_def()
{
    open_drop_file("DORINFO1.DEF", "rt");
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
    const char* graphics = read_drop_line();               // 10: 1, or 2 from writers that mean ANSI by it
    door.ansi = strcmp(graphics, "1") == 0 || strcmp(graphics, "2") == 0 ? 1 : 0;
    door.security_level = int16_t(drop_number());          // 11
    door.minutes_allowed = int16_t(drop_number());         // 12
    copy_text(door.alias, door.user_name, DOOR_TEXT);
    drop_close();
}
