// What the caller's terminal is, as the sysop says it: KELVANE_CHARSET and
// KELVANE_TERM. One reading, and one chain of filters built from it, for
// every host.
#pragma once
#include <string>

#include "platform/common/caller_filters.h"
#include "platform/common/charset.h"

// KELVANE_CHARSET (cp437, utf-8, auto) and KELVANE_TERM (ansi-bbs, xterm, auto)
// as given, any letter case; null or empty is the default. False, with
// `why` saying what is wrong, for any other value.
bool caller_terminal_parse(const char* charset, const char* term, Charset* cs, CallerTerm* ct, std::string* why);
// The same, read from the environment.
bool caller_terminal_from_env(Charset* cs, CallerTerm* ct, std::string* why);
// A line's filters as the environment says, with telnet where the line
// speaks it. False, with `why`, as above.
bool caller_filters_from_env(bool telnet, CallerFilters* filters, std::string* why);
