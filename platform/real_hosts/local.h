// Between the BIOS of a real host (platform/real_hosts/bios.cpp) and the sysop's
// local screen and keyboard: a text buffer painted into the door's
// terminal or console, and the keys typed there. The buffers and the
// cursor are the shared core's (platform/real_hosts/local_screen.cpp); the rest
// each host gives as one table of operations, LocalOps, handed to the core
// (linux/terminal*.cpp, win32/console*.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

namespace real_hosts {

// What a host does with its own screen and keyboard, one table per host.
struct LocalOps {
    // The screen and keyboard given back as the door found them (nothing
    // if never taken); at exit, after the door's own exit handler.
    void (*give_back)();
    // The host's handlers of signals or console events, and its wake-up.
    void (*handlers)();
    // local_touched, local_keys_in and local_present below, on the host.
    void (*touched)();
    void (*keys_in)();
    bool (*present)();
};

// The host hands its table to the core with one of these, made when the
// program starts, before the door first calls the BIOS. Without one (a
// tool linked without a host's screen) the screen is kept in memory.
class LocalHost {
public:
    explicit LocalHost(const LocalOps& ops);
};

// Registers the host's give-back at exit and its handlers, once; the
// video mode query and the first call into the keyboard make it, so that
// it is in place before the door's own exit handler and runs after it.
void local_setup();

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
