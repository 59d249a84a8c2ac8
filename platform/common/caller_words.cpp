/*
 * Turns two optional settings into enum values, starting from the defaults so that null, empty and
 * the default's own name need no branch.
 */
#include "platform/common/caller_words.h"

namespace {
// ASCII letters in either case: the words are ASCII.
bool same_word(const char* s, const char* word)
{
    // Only s is lowered, so word must be given in lower case.
    for (; *s && *word; s++, word++) {
        const char a = (*s >= 'A' && *s <= 'Z') ? char(*s - 'A' + 'a') : *s;
        if (a != *word)
            return false;
    }
    // Equal only when both ended together: "utf" does not match "utf-8".
    return *s == *word;
}
}  // namespace

bool caller_terminal_words(const char* charset, const char* term, Charset* cs, CallerTerm* t, std::string* why)
{
    *cs = Charset::cp437;
    *t = CallerTerm::ansi_bbs;
    if (charset && *charset && same_word(charset, "utf-8")) {
        *cs = Charset::utf8;
    } else if (charset && *charset && !same_word(charset, "cp437")) {
        *why = "KELVANE_CHARSET=" + std::string(charset) + " is neither cp437 nor utf-8";
        return false;
    }
    if (term && *term && same_word(term, "xterm")) {
        *t = CallerTerm::xterm;
    } else if (term && *term && !same_word(term, "ansi-bbs")) {
        *why = "KELVANE_TERM=" + std::string(term) + " is neither ansi-bbs nor xterm";
        return false;
    }
    return true;
}
