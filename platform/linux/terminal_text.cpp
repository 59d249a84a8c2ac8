// The door's terminal: console text. The door speaks CP437 ("\xfe" is its
// bullet); the console speaks UTF-8, both ways. Text goes straight out
// before and after the take-over and is kept back while the screen is taken
// over; a typed line comes from standard input.
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/common/cp437.h"
#include "platform/dos.h"
#include "platform/linux/console_out.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal.h"
#include "platform/linux/terminal_state.h"
#include "platform/linux/linux_ports.h"
#include "platform/linux/watch.h"
#include "platform/real_hosts/console_line.h"

namespace linux_host {
namespace {

std::string kept_back;  // console text written while the screen was taken over

void console_put(const std::string& utf8)
{
    if (term_state == Term::Active) {
        kept_back += utf8;
        return;
    }
    // The caller's last bytes go before the ending's words, wherever
    // those go.
    if (ending_left_ms() >= 0)
        tx_queues_drain();
    console_out(utf8);
}

// A read the door's signal cut short ends the door; any other is tried again.
int console_getc()
{
    for (;;) {
        const int c = getchar();
        if (c != EOF || !ferror(stdin) || errno != EINTR)
            return c;
        clearerr(stdin);
        check_signal();
    }
}

}  // namespace

void term_console_write(const char* text, unsigned long len)
{
    const std::string utf8 = cp437_text_utf8(text, len);
    watch_console(text, len);
    console_put(utf8);
}

void term_console_glyphs(const char* text, unsigned long len)
{
    std::string utf8;
    for (unsigned long i = 0; i < len; i++) {
        const auto ch = static_cast<unsigned char>(text[i]);
        char buf[3];
        utf8.append(buf, size_t(ch == '\n' || ch == '\a' ? cp437_to_utf8(ch, buf) : cp437_glyph_to_utf8(ch, buf)));
    }
    console_put(utf8);
}

void term_text_release()
{
    if (kept_back.empty())
        return;
    console_out(kept_back);
    kept_back.clear();
}

}  // namespace linux_host

// A typed line arrives in UTF-8 and is kept in CP437, as the door shows it.
char* dos_console_gets(char* buf, size_t size)
{
    std::string bytes;
    int c;
    while ((c = linux_host::console_getc()) != EOF && c != '\n')
        bytes += char(c);
    if (c == EOF && bytes.empty())
        return nullptr;
    return real_hosts::console_line_utf8(bytes, buf, size);
}
