// The DOS console's text and the platform's notes, to the sysop's terminal
// (or wherever the console's text goes).
#include <string>

#include "platform/dos.h"
#include "platform/log.h"
#include "platform/linux/terminal.h"

void dos_console_write(const char* text, size_t len) { linux_host::term_console_write(text, len); }

void platform_note(const char* text)
{
    const std::string line = std::string(text) + "\n";
    linux_host::term_console_write(line.data(), line.size());
}
