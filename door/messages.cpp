// Messages on the local console. Text from outside the door (names, paths,
// lines of its files) goes in with its control characters shown as ^X: a
// configuration line must not retitle or ring the sysop's terminal. The
// message's own bells and line ends stay as they are.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "door/messages.h"
#include "platform/dos.h"
#include "platform/log.h"

namespace {
constexpr size_t CONSOLE_MAX = 1024;

struct Message {
    char text[CONSOLE_MAX];
    size_t len;
    void put(char c)
    {
        if (len < CONSOLE_MAX - 1)
            text[len++] = c;
    }
    void put(const char* s)
    {
        for (; *s; s++)
            put(*s);
    }
};

void make_visible(char* dst, size_t size, const char* src)
{
    size_t n = 0;
    for (; *src && n + 2 < size; src++) {
        const unsigned char c = static_cast<unsigned char>(*src);
        if (c < 0x20 || c == 0x7F) {
            dst[n++] = '^';
            dst[n++] = char(c ^ 0x40);
        } else {
            dst[n++] = char(c);
        }
    }
    dst[n] = 0;
}

// printf's conversions d, i, u, x, c, s and %, with flags, width,
// precision and l.
void format_message(Message& m, const char* format, va_list ap)
{
    m.len = 0;
    char conv_spec[16], piece[CONSOLE_MAX];
    for (const char* f = format; *f; f++) {
        if (*f != '%') {
            m.put(*f);
            continue;
        }
        size_t k = 0;
        conv_spec[k++] = '%';
        while (f[1] && strchr("-+ #0123456789.l", f[1]) && k < sizeof conv_spec - 2)
            conv_spec[k++] = *++f;
        const char conv = *++f;
        if (!conv)
            break;
        conv_spec[k++] = conv;
        conv_spec[k] = 0;
        const bool is_long = strchr(conv_spec, 'l') != nullptr;
        piece[0] = 0;
        switch (conv) {
        case 's': {
            char visible[CONSOLE_MAX];
            make_visible(visible, sizeof visible, va_arg(ap, const char*));
            snprintf(piece, sizeof piece, conv_spec, visible);
            break;
        }
        case 'd':
        case 'i':
        case 'c':
            if (is_long)
                snprintf(piece, sizeof piece, conv_spec, va_arg(ap, long));
            else
                snprintf(piece, sizeof piece, conv_spec, va_arg(ap, int));
            break;
        case 'u':
        case 'x':
            if (is_long)
                snprintf(piece, sizeof piece, conv_spec, va_arg(ap, unsigned long));
            else
                snprintf(piece, sizeof piece, conv_spec, va_arg(ap, unsigned));
            break;
        case '%':
            m.put('%');
            break;
        default:
            m.put(conv_spec);  // not a conversion the door writes
            break;
        }
        m.put(piece);
    }
}
}  // namespace

void console_vprintf(const char* format, va_list ap)
{
    Message m;
    format_message(m, format, ap);
    if (m.len)
        dos_console_write(m.text, m.len);
}

void door_log(const char* format, ...)
{
    Message m;
    va_list ap;
    va_start(ap, format);
    format_message(m, format, ap);
    va_end(ap);
    m.text[m.len] = 0;
    platform_log(m.text);
}

void door_note(const char* text)
{
    char visible[CONSOLE_MAX];
    make_visible(visible, sizeof visible, text);
    platform_note(visible);
}

void console_printf(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    console_vprintf(format, ap);
    va_end(ap);
}
