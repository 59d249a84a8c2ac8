/*
 * Passes both environment settings, null where unset, to the shared word parser and returns its
 * verdict.
 */
#include "platform/host/charset_env.h"

#include <cstdlib>

#include "platform/common/caller_words.h"

namespace host {

bool caller_terminal_from_env(Charset* cs, CallerTerm* term, std::string* why)
{
    return caller_terminal_words(getenv("KELVANE_CHARSET"), getenv("KELVANE_TERM"), cs, term, why);
}

}  // namespace host
