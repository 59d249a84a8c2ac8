// The sysop's keys as BIOS codes: what ncurses decodes, what the terminal
// sends that ncurses leaves alone, and typed characters.
#pragma once
#include <cstdint>

#include "platform/common/key_char.h"

namespace linux_host {

// Sequences that some terminal descriptions do not map (xterm's has no
// `\e[1~` for Home), told to ncurses at take-over.
struct KeySequence {
    const char* bytes;
    int curses_key;
};
extern const KeySequence extra_sequences[];
extern const int extra_sequence_count;

// The BIOS code of an ncurses key value; 0 for a key the PC has not got.
uint16_t key_from_curses(int key);
// Typed characters, and Alt with one, as on every host.
using ::key_from_alt;
using ::key_from_char;

}  // namespace linux_host
