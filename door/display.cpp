// Showing a screen file with a more-prompt every 22 lines.
#include <cstring>

#include "door/display.h"
#include "door/input.h"
#include "door/output.h"
#include "door/text.h"
#include "platform/dos.h"

namespace {
// Sends a text file through door_putc and waits for a key after each 22 line feeds, until N turns
// the prompts off.
constexpr int PAGE = 22;
constexpr char PROMPT[] = "<N>onstop or <ENTER> for more? ";
// The blanks must cover the whole prompt, and the last return puts the file's next line at column
// 1.
constexpr char ERASER[] = "\r                               \r";

// true: nonstop for the rest of the file
bool more_prompt()
{
    door_puts(PROMPT);
    bool nonstop = false;
    for (;;) {
        const int key = upper_letter(door_getch() & 0xFF);
        if (key == 13)
            break;
        if (key == 'N') {
            nonstop = true;
            break;
        }
    }
    door_puts(ERASER);
    return nonstop;
}
}  // namespace

int16_t door_display_file(const char* path)
{
    DosFile* f = dos_fopen(path, "rt");
    if (!f)
        return 0;
    int16_t lines = 0;
    bool nonstop = false;
    unsigned char buf[512];
    while (const size_t n = dos_fread_some(buf, sizeof buf, f)) {
        // Up to and with each line feed in one write: a page ends only there.
        for (const unsigned char *at = buf, *end = buf + n; at < end;) {
            const void* lf = nonstop ? nullptr : memchr(at, '\n', size_t(end - at));
            const unsigned char* stop = lf ? static_cast<const unsigned char*>(lf) + 1 : end;
            door_write(at, size_t(stop - at));
            at = stop;
            if (lf && ++lines == PAGE) {
                lines = 0;
                nonstop = more_prompt();
            }
        }
    }
    return int16_t(dos_fclose(f));
}
