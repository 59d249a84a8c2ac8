// A line typed at the console, as the door keeps it (dos_console_gets on
// the real hosts): in CP437, without the CR that a console or a file in
// CR LF ends it with, cut to the door's buffer.
#pragma once
#include <cstddef>
#include <string>

namespace real_hosts {

// `line`, CP437 without its LF, into `buf` of `size` bytes; returns `buf`.
char* console_line_keep(std::string line, char* buf, size_t size);
// The same for a line that came as UTF-8 (a terminal, a pipe, a file):
// decoded as a caller's text is, a character the code page has not got
// or a sequence that is broken or cut short as '?'.
char* console_line_utf8(const std::string& bytes, char* buf, size_t size);

}  // namespace real_hosts
