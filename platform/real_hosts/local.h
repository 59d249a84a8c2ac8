// Between the BIOS of a real host (platform/real_hosts/bios.cpp) and the sysop's
// local screen and keyboard: a text buffer painted into the door's
// terminal or console, and the keys typed there. The buffers and the
// cursor are the shared core's (platform/real_hosts/local_screen.cpp); the rest
// each host gives (linux/terminal*.cpp, win32/console*.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

namespace real_hosts {

// Registers the give-back at exit and the host's handlers, once; the
// video mode query and the first call into the keyboard make it, so that
// it is in place before the door's own exit handler and runs after it.
void local_setup();
// Each host's, for the set-up: the screen and keyboard given back as the
// door found them (nothing if never taken), and the host's handlers of
// signals or console events and its wake-up.
void local_give_back();
void local_handlers();

// The text buffer's bytes at a segment, and the cursor as the BIOS keeps
// it. Both buffers are blank from the start, as a BIOS leaves the screen:
// the door may write before anything is set up.
constexpr uint8_t BLANK_CHAR = ' ', BLANK_ATTR = 0x07;  // a space in light grey on black
uint8_t* local_text(uint16_t segment);
struct Cursor {
    uint8_t row = 0, col = 0, start = 6, end = 7;
};
Cursor& local_cursor();

// A change that shows: the cursor moved or changed shape. Takes the screen
// over the first time; repaints when the last paint is 50 ms old.
void local_touched();

// The BIOS keyboard buffer, the BIOS's own: codes of keys typed and not
// yet read, oldest first. The host's keyboard puts them in, as the
// keyboard interrupt does, when the BIOS asks it to take in what was typed
// (after the set-up).
constexpr size_t KEY_BUFFER = 15;  // as many as the BIOS keyboard buffer holds
extern std::deque<uint16_t> key_buffer;
void local_keys_in();

// True when the screen can be shown and keys taken; otherwise it is kept
// in memory.
bool local_present();

}  // namespace real_hosts
