/*
 * Builds both streams from fixed-seed generators, adding random pieces until the requested size is
 * reached, then cutting to it exactly.
 */
#include "bench/streams.h"

#include <random>

std::string ansi_art(size_t size)
{
    std::mt19937 rng(42);
    static const char* colours[] = {"\x1b[0;1;33;44m", "\x1b[31m", "\x1b[1;32m", "\x1b[0;36;40m", "\x1b[5;35m",
                                    "\x1b[0m", "\x1b[37;41m", "\x1b[1m"};
    static const char* moves[] = {"\x1b[5C", "\x1b[2D", "\x1b[A", "\x1b[12;30H", "\x1b[s", "\x1b[u", "\x1b[K"};
    // The blank after \xba also ends that escape: an 'a' there would be read as another hex digit.
    const char glyphs[] = "\xdb\xb2\xb1\xb0\xdc\xdf\xc4\xcd\xba abcdefghijklmnopqrstuvwxyz";
    std::string s;
    int column = 0;
    while (s.size() < size) {
        s += colours[rng() % 8];
        for (int n = 2 + int(rng() % 6); n > 0; n--, column++)
            s += glyphs[rng() % (sizeof glyphs - 1)];
        if (rng() % 10 == 0)
            s += moves[rng() % 7];
        // Counts glyphs, not cursor moves: at most 70 plus a run of 7, so 77 a line.
        if (column > 70 || rng() % 12 == 0) {
            s += "\r\n";
            column = 0;
        }
    }
    // The cut can fall inside an escape sequence.
    s.resize(size);
    return s;
}

std::string plain_text(size_t size)
{
    std::mt19937 rng(7);
    std::string s;
    size_t column = 0;
    while (s.size() < size) {
        const size_t word = 1 + rng() % 9;
        // The trailing blank counts: from column 70 a word of 8 fits, one of 9 wraps.
        if (column + word + 1 > 79) {
            s += '\n';
            column = 0;
        }
        for (size_t i = 0; i < word; i++)
            s += char('a' + rng() % 26);
        s += ' ';
        column += word + 1;
    }
    s.resize(size);
    return s;
}
