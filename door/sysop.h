// The sysop's keys as data: what each does, and what the status bar says
// of it. They are read from the local keyboard only.
#pragma once
#include <cstdint>

#include "platform/keys.h"

constexpr int16_t KEY_F9 = extended_key(SCAN_F9);  // the sysop's key that ends the door
constexpr int16_t KEY_ESCAPE = 27;                 // ends the chat

// Where the bar tells of a key: in its information layout, in the key help,
// or in the key help only while the chat runs.
constexpr int16_t SHOWN_WITH_INFORMATION = 0;
constexpr int16_t SHOWN_IN_KEY_HELP = 1;
constexpr int16_t SHOWN_IN_CHAT_HELP = 2;

struct SysopKey {
    int16_t key;       // as scr_get_key gives it
    int16_t shown;     // SHOWN_*
    int16_t row, col;  // where the bar's text of it starts
    void (*action)();  // null: not carried out here; the key goes back to its reader
    const char* help;  // the text the bar shows
};
extern const SysopKey sysop_keys[];
extern const int sysop_key_count;

// Reads one local key: a sysop key is carried out (0); any other key, and
// one without an action, comes back to the caller.
int16_t sysop_key();
// F9 wherever it is seen: the session ends, exit code 0.
[[noreturn]] void sysop_quit();
