// Where console text goes once the screen is not in the way: standard
// output; standard error when the caller is on the door's own terminal;
// the session log (KELVANE_LOG, else syslog) when that is the caller's
// line too. With a log that can be written, the log, and standard output
// or error besides only where it is a terminal. Never the caller's line.
#pragma once
#include <string>

namespace linux_host {

// Console text in UTF-8, as much as the door wrote at once.
void console_out(const std::string& utf8);
// A message of the host's own for standard error ("kelvane: ..."): there,
// or to the log when standard error is the caller's line.
void console_err(const std::string& utf8);
// The node that log lines name; 0 or less: none known.
void console_log_node(int node);

}  // namespace linux_host
