// The one road of an output character: the local emulator, then the port.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "console/ansi.h"
#include "door/output.h"
#include "door/session.h"
#include "serial/com.h"

namespace {
inline void put_one(int ch)
{
    ansi_local_putc(int16_t(ch));
    if (!door.baud_rate)
        return;
    if (ch == '\n') {  // LF CR on the line; the emulator returns by itself
        com_putc(10);
        com_putc(13);
    } else {
        com_putc(int16_t(ch));
    }
    if (com.timed_out)
        exit(0);  // as on lost carrier: the exit handler tells the console
}
}  // namespace

void door_putc(int ch) { put_one(ch); }

void door_write(const unsigned char* s, size_t n)
{
    for (const unsigned char* end = s + n; s < end; s++)
        put_one(*s);
}

void door_puts(const char* s)
{
    for (; *s; s++)
        put_one(uint8_t(*s));
}

// The whole text goes out however long: past the usual 1024 bytes a buffer
// of the right size is taken instead.
int door_printf(const char* format, ...)
{
    va_list ap, again;
    va_start(ap, format);
    va_copy(again, ap);
    char* buf = static_cast<char*>(malloc(1024));
    int n = buf ? vsnprintf(buf, 1024, format, ap) : -1;
    if (n >= 1024) {
        free(buf);
        buf = static_cast<char*>(malloc(size_t(n) + 1));
        n = buf ? vsnprintf(buf, size_t(n) + 1, format, again) : -1;
    }
    va_end(again);
    va_end(ap);
    if (buf && n > 0)
        door_puts(buf);
    free(buf);
    return n;
}
