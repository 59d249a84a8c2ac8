// Messages on the local console and lines of the session log.
#pragma once
#include <cstdarg>
#include <cstddef>

// printf to the local console (standard output), never to the caller.
void console_printf(const char* format, ...);
void console_vprintf(const char* format, va_list ap);
// One line of the session log, where the sysop keeps one: the same
// conversions, text from outside shown as console text shows it.
void door_log(const char* format, ...);
// A line for the sysop alone after a console message (platform_note),
// its control characters shown as console text shows them.
void door_note(const char* text);
