// The sysop's keys as BIOS codes: what ncurses decodes, what the terminal
// sends that ncurses leaves alone, and typed characters.
#pragma once
#include <cstdint>
#include <cwchar>

namespace host {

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
// The BIOS code of a typed character (UTF-8 already decoded); 0 when the
// code page has no such character.
uint16_t key_from_char(wint_t wc);
// The BIOS code of Alt and a character (ESC then the character); 0 when
// Alt with it makes no key, and the ESC is a key of its own.
uint16_t key_from_alt(wint_t wc);

}  // namespace host
