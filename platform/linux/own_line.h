// Which line is whose. On a BBS the door's standard input, output and
// error and its controlling terminal are often the caller's line, under
// whatever name the BBS or the sysop gives it.
#pragma once
#include <sys/stat.h>

namespace linux_host {

// The terminal a device stands for: /dev/tty the controlling terminal,
// /dev/tty0 the foreground virtual console, /dev/console the console's
// terminal (as the kernel's list of terminals, `tty_class`, says); any
// other device itself. 0 where an alias stands for none.
dev_t line_terminal_of(const struct stat& st, const char* tty_class = "/sys/class/tty");
// Both are open on one line: the same terminal by device number (/dev/tty
// taken as the controlling terminal it stands for), else the same socket,
// pipe or file.
bool link_same_line(int a, int b);
bool line_same(const struct stat& a, const struct stat& b);
// The line is the door's standard input, output or error, or its
// controlling terminal, however it was named or opened.
bool line_is_doors_own(const struct stat& st);
bool line_fd_is_doors_own(int fd);

// The caller's lines as the door learns them (a link opened, a line the
// sysop named, with its descriptor where there is one); `fd` is on one of
// them, or is a socket to the same peer.
void line_note_callers(const struct stat& st, int fd = -1);
bool line_fd_is_callers(int fd);

}  // namespace linux_host
