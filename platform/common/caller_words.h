// The sysop's words for the caller's terminal, as every host reads them
// from KELVANE_CHARSET and KELVANE_TERM.
#pragma once
#include <string>

#include "platform/common/charset.h"

// `charset` (cp437, utf-8) and `term` (ansi-bbs, xterm), any letter case;
// null or empty is the default (cp437, ansi-bbs). False, with `why` saying
// what is wrong, for any other value.
bool caller_terminal_words(const char* charset, const char* term, Charset* cs, CallerTerm* t, std::string* why);
