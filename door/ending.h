// The ending: what every exit path does, and why the session ended.
#pragma once

// Registered at start-up with atexit: the console's last lines, the port
// closed, the screen cleared, the session log's last line.
void door_exit_handler();
// Why the session ends, for the console's last line; null where the exit
// handler sees it for itself (carrier lost, a signal).
extern const char* door_end_reason;
// Ends the session (exit code 0) for that reason.
[[noreturn]] void door_end(const char* reason);
