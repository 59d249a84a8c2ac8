// The session: who is on, how, and the reading state shared by the
// configuration reader and the drop-file readers.
#pragma once
#include <cstdint>

#include "platform/dos.h"

constexpr int DOOR_TEXT = 81;  // 80 characters and a NUL
constexpr int DOOR_LINE = 256;

struct DoorSession {
    char user_name[DOOR_TEXT];
    char first_name[DOOR_TEXT];
    char door_name[DOOR_TEXT];
    char city[DOOR_TEXT];
    char phone[DOOR_TEXT];
    char sysop_name[DOOR_TEXT];
    char bbs_name[DOOR_TEXT];
    char alias[DOOR_TEXT];
    int16_t ansi;
    int16_t security_level;
    int16_t minutes_allowed;
    int16_t node;
    int16_t error_correcting;
    int32_t baud_rate;    // 0: a local session
    int32_t locked_baud;  // 0: none
    int16_t irq;          // 0: the port's standard line
    char drop_path[DOOR_TEXT];
    int16_t com_port;     // 1-4; 0: no port
};
extern DoorSession door;

struct StartTime {
    int16_t hour, minute, second;
};
extern StartTime start_time;

extern DosFile* cur_file;
extern char line_buf[DOOR_LINE];
extern char path_buf[DOOR_LINE];

// The command line's positional arguments (the program's name first).
extern int door_argc;
extern char** door_argv;
// What the command line says of the drop file, for a configuration that
// serves every node: the file itself or its directory (null: configuration
// line 2), and the node (0: the drop file's).
extern const char* door_drop_option;
extern int16_t door_drop_option_is_file;
extern int16_t door_node_option;
// 1 when a remote caller's drop file gave no speed: the session shows
// DROP_SPEED_UNSAID and the line keeps the speed the BBS left it at.
extern int16_t door_speed_unsaid;

void door_session_reset();

void door_init();
void read_config();
// A local session ends start-up when no terminal shows its screen.
void door_need_console();
void door_exit_handler();
// Why the session ends, for the console's last line; null where the exit
// handler sees it for itself (carrier lost, a signal).
extern const char* door_end_reason;
// Ends the session (exit code 0) for that reason.
[[noreturn]] void door_end(const char* reason);
char* read_line(DosFile* file, char* buf, int size);
char* read_drop_line();
// The reading message for path_buf, exit code 1.
[[noreturn]] void door_read_failed();
int16_t file_exists(const char* path);
int32_t door_atol(const char* s);
// Copies at most size - 1 characters of src and terminates dst.
void copy_text(char* dst, const char* src, int size);
// Upper-cases the letters a-z in place.
void upper_case(char* s);
// A start-up failure: the message on the console, exit code 1.
[[noreturn]] void door_fail(const char* format, ...);
