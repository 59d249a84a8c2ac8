// The session log that the sysop may keep (KELVANE_LOG).
#pragma once

// One line of it in CP437, stamped by the platform with the time and the
// node; nothing when no log is kept or it cannot be written.
void platform_log(const char* text);
