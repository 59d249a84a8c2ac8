// What the caller's terminal is, as the sysop says it: KELVANE_CHARSET and
// KELVANE_TERM.
#pragma once
#include <string>

#include "platform/common/charset.h"

namespace host {

// KELVANE_CHARSET (cp437, utf-8) and KELVANE_TERM (ansi-bbs, xterm), any
// letter case. False, with `why` saying what is wrong, for any other value.
bool caller_terminal_from_env(Charset* cs, CallerTerm* term, std::string* why);

}  // namespace host
