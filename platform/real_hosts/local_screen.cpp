// The local screen's core: the set-up, the text buffers and the cursor
// (platform/real_hosts/local.h), the take-over rule and the changed cells
// (platform/real_hosts/local_screen.h).
#include "platform/real_hosts/local_screen.h"

#include <cstdlib>
#include <cstring>

#include "platform/real_hosts/local.h"

namespace real_hosts {
namespace {

struct TextBuffer {
    uint8_t cells[TEXT_CELLS * 2];
};
constexpr TextBuffer blank_text()
{
    TextBuffer t{};
    for (int i = 0; i < TEXT_CELLS * 2; i += 2) {
        t.cells[i] = BLANK_CHAR;
        t.cells[i + 1] = BLANK_ATTR;
    }
    return t;
}
TextBuffer colour_text = blank_text(), mono_text = blank_text();
Cursor cursor;

const LocalOps* host_ops = nullptr;  // the host's, handed over at start

}  // namespace

LocalHost::LocalHost(const LocalOps& ops) { host_ops = &ops; }

void local_setup()
{
    static bool set_up = false;
    if (set_up || !host_ops)
        return;
    set_up = true;
    atexit(host_ops->give_back);
    host_ops->handlers();
}

void local_touched()
{
    if (host_ops)
        host_ops->touched();
}

void local_keys_in()
{
    if (host_ops)
        host_ops->keys_in();
}

bool local_present() { return host_ops && host_ops->present(); }

// Read and written for every character: nothing to set up first.
uint8_t* local_text(uint16_t segment) { return segment == 0xB000 ? mono_text.cells : colour_text.cells; }

Cursor& local_cursor() { return cursor; }

bool local_written()
{
    const uint8_t* text = colour_text.cells;
    for (int i = 0; i < TEXT_CELLS * 2; i += 2)
        if (text[i] != BLANK_CHAR || text[i + 1] != BLANK_ATTR)
            return true;
    return false;
}

int ShownCells::next_changed(int cell, int end) const
{
    if (!valid_)
        return cell < end ? cell : end;
    const uint8_t* text = colour_text.cells;
    for (; cell < end; cell++)
        if (shown_[2 * cell] != text[2 * cell] || shown_[2 * cell + 1] != text[2 * cell + 1])
            return cell;
    return end;
}

void ShownCells::painted()
{
    memcpy(shown_, colour_text.cells, sizeof shown_);
    valid_ = true;
}

}  // namespace real_hosts
