// The sysop's status bar in rows 24-25 and the sysop's keys.
#pragma once
#include <cstdint>

#include "platform/keys.h"

constexpr int16_t KEY_F9 = extended_key(SCAN_F9);  // the sysop's key that ends the door

extern int16_t status_help;  // 1: the key-help layout
extern int16_t in_chat;      // 1 while the chat runs

void draw_status_line();
// A note for the sysop: row 25 of every redraw shows it instead for the
// next ten seconds. Null takes it away.
void status_note(const char* text);
// Once a note's ten seconds are over the bar is drawn again without it.
void status_note_expire();
int16_t sysop_key();
