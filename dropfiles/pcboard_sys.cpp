// PCBOARD.SYS and USERS, the PCBoard family's binary drop files: one fixed
// record from each, fields at fixed offsets.
#include <cstring>

#include "door/reading.h"
#include "door/session.h"
#include "door/text.h"
#include "dropfiles/dropfiles.h"

namespace {
// PCBOARD.SYS: the first 128 bytes.
constexpr size_t PCB_SYS_SIZE = 128;
constexpr int PCB_GRAPHICS = 11;      // "Y": ANSI
constexpr int PCB_SPEED = 18;         // text, "Local" for a local caller
constexpr int PCB_SPEED_LEN = 5;
constexpr int PCB_NAME = 84;
constexpr int PCB_NAME_LEN = 25;
constexpr int PCB_MINUTES = 109;      // 16-bit signed, low byte first
constexpr int PCB_NODE = 111;         // 8-bit signed
constexpr int PCB_PORT = 125;         // one ASCII digit, "0" for none

// USERS: the first 400 bytes, whichever caller they describe.
constexpr size_t USERS_SIZE = 400;
constexpr int USERS_CITY = 25;
constexpr int USERS_CITY_LEN = 24;
constexpr int USERS_PHONE = 61;
constexpr int USERS_PHONE_LEN = 13;
constexpr int USERS_SECURITY = 107;   // 8-bit unsigned

static_assert(PCB_PORT < int(PCB_SYS_SIZE) && PCB_NAME + PCB_NAME_LEN <= PCB_MINUTES);
static_assert(USERS_SECURITY < int(USERS_SIZE));
static_assert(PCB_NAME_LEN < DOOR_TEXT && USERS_CITY_LEN < DOOR_TEXT && USERS_PHONE_LEN < DOOR_TEXT);

// The whole record or the reading message; the file is closed either way
// before anything is stored.
void read_record(void (*open)(const char*, const char*), const char* name, uint8_t* record, size_t size)
{
    open(name, "rb");
    const size_t got = dos_fread(record, size, cur_file);
    drop_close();
    if (got != size)
        door_read_short(got, size);
}

// A NUL adds nothing and the bytes after it still count; then the blanks
// at both ends go. `text` holds len + 1 bytes.
void field_text(char* text, const uint8_t* field, int len)
{
    int n = 0;
    for (int i = 0; i < len; i++)
        if (field[i])
            text[n++] = char(field[i]);
    text[n] = 0;
    strip_spaces(text);
}

int16_t le16(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }
}  // namespace

void read_pcboard_sys()
{
    uint8_t pcb[PCB_SYS_SIZE];
    uint8_t user[USERS_SIZE];
    read_record(open_drop_file, "PCBOARD.SYS", pcb, sizeof pcb);
    read_record(open_drop_beside, "USERS", user, sizeof user);

    // Only the digits 1-4 name a port the door has; binary 1 gives -47.
    door.com_port = int16_t(pcb[PCB_PORT] - '0');
    char speed[PCB_SPEED_LEN + 1];
    field_text(speed, pcb + PCB_SPEED, PCB_SPEED_LEN);
    door.baud_rate = door_atol(speed);
    field_text(door.user_name, pcb + PCB_NAME, PCB_NAME_LEN);
    field_text(door.city, user + USERS_CITY, USERS_CITY_LEN);
    door.ansi = pcb[PCB_GRAPHICS] == 'Y' ? 1 : 0;
    door.security_level = user[USERS_SECURITY];
    door.minutes_allowed = le16(pcb + PCB_MINUTES);
    field_text(door.phone, user + USERS_PHONE, USERS_PHONE_LEN);
    door.node = int8_t(pcb[PCB_NODE]);
    copy_text(door.alias, door.user_name, DOOR_TEXT);
}
