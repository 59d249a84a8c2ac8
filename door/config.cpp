// The command line, the configuration file, and the local logon or the
// drop file.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "door/config.h"
#include "door/messages.h"
#include "door/reading.h"
#include "door/session.h"
#include "door/startup.h"
#include "door/text.h"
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

constexpr int CONFIG_LINES = 5;
char config_dos[DOOR_LINE];  // the configuration file's name, looked up again only for a message

// What the word was, quoted so that a blank at either end shows, and the
// words there are.
void type_note(const char* keyword, char* note, size_t size)
{
    const size_t n = strlen(keyword);
    const bool first = n && keyword[0] == ' ', last = n && keyword[n - 1] == ' ';
    const char* blanks = first && last ? " (blanks at its ends)"
                         : first       ? " (a blank at its start)"
                         : last        ? " (a blank at its end)"
                                       : "";
    char config_host[DOOR_LINE];
    host_name(config_dos, config_host, sizeof config_host);
    int at = snprintf(note, size, "line 1 of %s is \"%s\"%s; the types are", config_host, keyword, blanks);
    const size_t count = sizeof bbs_types / sizeof bbs_types[0];
    for (size_t i = 0; i < count && at > 0 && size_t(at) < size; i++)
        at += snprintf(note + at, size - size_t(at), "%s %s", i == 0 ? "" : i + 1 == count ? " and" : ",",
                       bbs_types[i].keyword);
}

// What the session's node is while the reader runs: a value drop files
// do not give, so that a family without a node line leaves it.
constexpr int16_t NODE_UNSAID = INT16_MIN;

// One configuration for every node has each door's drop-file directory
// from the command line; a drop file of another node says whose it is.
void note_other_node()
{
    if (!door_node_option || door.node == door_node_option)
        return;
    char host[DOOR_LINE];
    host_name(drop_file_path(), host, sizeof host);
    door_log("this door is node %d (--node), but its drop file %s says node %d: the configuration may name another "
             "node's drop file",
             door_node_option, host, door.node);
}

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

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The drop file's directory from the command line, as the host names it
// (not upper-cased): the option itself, or the directory of the file it
// names, ending in a separator.
void drop_from_option()
{
    const char* opt = door_drop_option;
    size_t dir = strlen(opt);
    if (door_drop_option_is_file) {
        if (dir >= size_t(DOOR_LINE))
            door_fail("\xfe ERROR: Drop file name longer than %d characters: %s!\a\a\n", DOOR_LINE - 1, opt);
        while (dir && !is_separator(opt[dir - 1]))
            dir--;
    }
    const bool separated = dir && is_separator(opt[dir - 1]);
    if (dir + (separated ? 0 : 1) >= size_t(DOOR_TEXT))
        door_fail("\xfe ERROR: Drop-file directory too long (%d characters at most, with its separator): %s!\a\a\n",
                  DOOR_TEXT - 1, opt);
    memcpy(door.drop_path, opt, dir);
    door.drop_path[dir] = 0;
    if (dir && !separated) {  // the separator the path itself uses
        door.drop_path[dir] = strchr(opt, '/') ? '/' : '\\';
        door.drop_path[dir + 1] = 0;
    }
}

void read_drop_file(const char* keyword)
{
    if (door_drop_option) {
        drop_from_option();
    } else {
        ensure_backslash(door.drop_path);
        upper_case(door.drop_path);
    }
    for (const BbsType& t : bbs_types) {
        if (strcmp(keyword, t.keyword) == 0) {
            const int16_t start_node = door.node;
            door.node = NODE_UNSAID;
            t.reader();
            if (door.node == NODE_UNSAID)
                door.node = start_node;
            else
                note_other_node();
            drop_named_line();
            return;
        }
    }
    char note[DOOR_NOTE];
    type_note(keyword, note, sizeof note);
    door_fail_noted(note, "\xfe Invalid BBS type %s!\a\a\n", keyword);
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
    copy_text(config_dos, name, DOOR_LINE);
    cur_file = dos_fopen(name, "rt");
    if (!cur_file) {
        char note[DOOR_NOTE];
        open_note(name, note, sizeof note);
        door_fail_noted(note, "\xfe ERROR: Unable to open file: %s!\a\a\n", path_buf);
    }
    reading_begin(CONFIG_LINES);

    char keyword[DOOR_LINE];
    copy_text(keyword, read_drop_line(), DOOR_LINE);
    copy_text(door.drop_path, read_drop_line(), DOOR_TEXT);
    copy_text(door.sysop_name, read_drop_line(), DOOR_TEXT);
    copy_text(door.bbs_name, read_drop_line(), DOOR_TEXT);
    door.locked_baud = door_atol(read_drop_line());
    dos_fclose(cur_file);
    cur_file = nullptr;

    bool local = false;
    if (door_argc >= 3) {
        char arg[8];
        copy_text(arg, door_argv[2], sizeof arg);
        upper_case(arg);
        local = strcmp(arg, "LOCAL") == 0;
    }
    if (local) {
        local_logon();
    } else {
        upper_case(keyword);
        read_drop_file(keyword);
    }
    // The sysop's node for this door wins over what a drop file says: one
    // configuration serves every node, and each is watched by its own.
    if (door_node_option > 0)
        door.node = door_node_option;
}
