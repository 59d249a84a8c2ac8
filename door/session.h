// The session record: who is on, how, and since when.
#pragma once
#include <cstdint>

constexpr int DOOR_TEXT = 81;  // 80 characters and a NUL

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

// 1 when a remote caller's drop file gave no speed: the session shows
// DROP_SPEED_UNSAID and the line keeps the speed the BBS left it at.
extern int16_t door_speed_unsaid;

// The record, the reading state, the command line's options and the
// ending's reason as before start-up (tests).
void door_session_reset();
