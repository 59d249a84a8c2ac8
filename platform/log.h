// The session log that the sysop may keep (KELVANE_LOG).
#pragma once

// One line of it in CP437, stamped by the platform with the time and the
// node; nothing when no log is kept or it cannot be written.
void platform_log(const char* text);

// A line for the sysop after a console message, saying what the message
// cannot (the host's name of a file, what it lacks): console text, written
// where console text goes, never in place of the message. CP437, one line
// without its newline.
void platform_note(const char* text);
