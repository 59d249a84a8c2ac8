// The command line, the configuration file, and the local logon or the
// drop file.
#include <cstring>

#include "door/output.h"
#include "door/session.h"
#include "dropfiles/dropfiles.h"

namespace {
struct BbsType {
    const char* keyword;
    void (*reader)();
};
constexpr BbsType bbs_types[] = {
    {"GAP", read_door_sys},      {"PCB", read_pcboard_sys},   {"SF", read_sfdoors_dat},  {"RBBS", read_dorinfo_def},
    {"WC", read_callinfo_bbs},   {"TRIBBS", read_tribbs_sys}, {"WWIV", read_chain_txt},     {"DOOR32", read_door32_sys},
};

void local_logon()
{
    door_need_console();  // before the name is asked for nothing
    console_printf("\xfe Local Logon\n");
    do {
        console_printf("\xfe Please enter your name: ");
        if (!dos_console_gets(door.user_name, DOOR_TEXT))
            door_fail("\n\xfe ERROR: No name entered at the console!\a\a\n");
    } while (!door.user_name[0]);
    copy_text(door.alias, door.user_name, DOOR_TEXT);
}

void ensure_backslash(char* path)
{
    size_t n = strlen(path);
    if (n && path[n - 1] == '\\')
        return;
    if (n == DOOR_TEXT - 1)
        n--;  // keep the field's 80 characters
    path[n] = '\\';
    path[n + 1] = 0;
}
}  // namespace

void read_config()
{
    if (door_argc < 2)
        door_fail("\xfe ERROR: Config file name not specified on command line!\a\a\n");
    char name[4096];
    copy_text(name, door_argv[1], sizeof name);
    upper_case(name);
    copy_text(path_buf, name, DOOR_LINE);
    cur_file = dos_fopen(name, "rt");
    if (!cur_file)
        door_fail("\xfe ERROR: Unable to open file: %s!\a\a\n", path_buf);

    char keyword[DOOR_LINE];
    copy_text(keyword, read_drop_line(), DOOR_LINE);
    copy_text(door.drop_path, read_drop_line(), DOOR_TEXT);
    copy_text(door.sysop_name, read_drop_line(), DOOR_TEXT);
    copy_text(door.bbs_name, read_drop_line(), DOOR_TEXT);
    door.locked_baud = door_atol(read_drop_line());
    dos_fclose(cur_file);
    cur_file = nullptr;

    if (door_argc >= 3) {
        char arg[8];
        copy_text(arg, door_argv[2], sizeof arg);
        upper_case(arg);
        if (strcmp(arg, "LOCAL") == 0) {
            local_logon();
            return;
        }
    }

    ensure_backslash(door.drop_path);
    upper_case(door.drop_path);
    upper_case(keyword);
    for (const BbsType& t : bbs_types) {
        if (strcmp(keyword, t.keyword) == 0) {
            t.reader();
            drop_named_line();
            return;
        }
    }
    door_fail("\xfe Invalid BBS type %s!\a\a\n", keyword);
}
