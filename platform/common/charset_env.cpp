/*
 * Turns a charset word and a terminal word, handed in or read from the environment, into a Charset
 * and a CallerTerm, and resets a line's filters to that pair. Each function passes the refusal and
 * `why` of the one it calls straight up, so the filters are touched only once both words have been
 * accepted.
 */
#include "platform/common/charset_env.h"

#include <cctype>
#include <cstdlib>

namespace {
bool same_word(const char* a, const char* b)
{
    for (; *a && *b; a++, b++) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    // The loop stops at the end of the shorter word, so "utf" against "utf-8" compares 0 with '-'
    // here and is no match.
    return *a == *b;
}
}  // namespace

bool caller_terminal_parse(const char* charset, const char* term, Charset* cs, CallerTerm* ct, std::string* why)
{
    *cs = Charset::cp437;
    *ct = CallerTerm::ansi_bbs;
    if (charset && *charset && same_word(charset, "utf-8")) {
        *cs = Charset::utf8;
    } else if (charset && *charset && same_word(charset, "auto")) {
        *cs = Charset::detect;
    } else if (charset && *charset && !same_word(charset, "cp437")) {
        *why = "KELVANE_CHARSET=" + std::string(charset) + " is not cp437, utf-8 or auto";
        return false;
    }
    if (term && *term && same_word(term, "xterm")) {
        *ct = CallerTerm::xterm;
    } else if (term && *term && same_word(term, "auto")) {
        *ct = CallerTerm::detect;
    } else if (term && *term && !same_word(term, "ansi-bbs")) {
        *why = "KELVANE_TERM=" + std::string(term) + " is not ansi-bbs, xterm or auto";
        // `cs` already holds the charset by now: the outputs count only when the result is true.
        return false;
    }
    return true;
}

bool caller_terminal_from_env(Charset* cs, CallerTerm* ct, std::string* why)
{
    return caller_terminal_parse(std::getenv("KELVANE_CHARSET"), std::getenv("KELVANE_TERM"), cs, ct, why);
}

bool caller_filters_from_env(bool telnet, CallerFilters* filters, std::string* why)
{
    Charset cs;
    CallerTerm term;
    if (!caller_terminal_from_env(&cs, &term, why))
        return false;
    filters->reset(cs, term, telnet);
    return true;
}
