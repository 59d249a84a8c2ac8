// The local screen's core, the same on every real host (beside the set-up,
// the text buffers and the cursor of local.h): when the screen is taken
// over, and what it shows already, so that a paint sends only the cells
// that changed. Each host's renderer (linux/terminal_paint.cpp,
// win32/console_paint.cpp) paints through it.
#pragma once
#include <cstdint>

#include "platform/bios.h"

namespace real_hosts {

using ::TEXT_COLS;  // the text buffer's geometry, as the BIOS gives it
using ::TEXT_CELLS;
using ::TEXT_ROWS;

// The screen is taken over at the first screen write, not before, so that
// start-up messages stay ordinary console text: true once the colour
// buffer holds a cell that is not the blank a BIOS leaves.
bool local_written();

// What the sysop's screen shows of the colour buffer. Cells are numbered
// row * 80 + column.
class ShownCells {
public:
    // Nothing is known to be shown (a new screen, a resize, a program
    // that had the terminal): every cell at the next paint.
    void forget() { valid_ = false; }
    bool valid() const { return valid_; }
    // The first cell from `cell` up to `end` whose character or attribute
    // is not what is shown; `end` when there is none.
    int next_changed(int cell, int end) const;
    // The whole colour buffer, as it is now, is what is shown.
    void painted();

private:
    uint8_t shown_[TEXT_BYTES] = {};
    bool valid_ = false;
};

}  // namespace real_hosts
