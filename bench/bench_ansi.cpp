// The local emulator's speed on typical ANSI art: colour changes every few
// characters, cursor moves, and line feeds that scroll the window.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "console/ansi.h"
#include "console/screen.h"

namespace {

std::string ansi_art(size_t size)
{
    std::mt19937 rng(42);
    static const char* colours[] = {"\x1b[0;1;33;44m", "\x1b[31m", "\x1b[1;32m", "\x1b[0;36;40m", "\x1b[5;35m",
                                    "\x1b[0m", "\x1b[37;41m", "\x1b[1m"};
    static const char* moves[] = {"\x1b[5C", "\x1b[2D", "\x1b[A", "\x1b[12;30H", "\x1b[s", "\x1b[u", "\x1b[K"};
    const char glyphs[] = "\xdb\xb2\xb1\xb0\xdc\xdf\xc4\xcd\xba abcdefghijklmnopqrstuvwxyz";
    std::string s;
    int column = 0;
    while (s.size() < size) {
        s += colours[rng() % 8];
        for (int n = 2 + int(rng() % 6); n > 0; n--, column++)
            s += glyphs[rng() % (sizeof glyphs - 1)];
        if (rng() % 10 == 0)
            s += moves[rng() % 7];
        if (column > 70 || rng() % 12 == 0) {
            s += "\r\n";
            column = 0;
        }
    }
    s.resize(size);
    return s;
}

void BM_AnsiLocalPutc(benchmark::State& state)
{
    const std::string art = ansi_art(1 << 20);
    scr_fill(1, 1, 25, 80, ' ', 7);
    scr_set_cursor(23, 1);  // every line feed scrolls
    for (auto _ : state) {
        for (unsigned char c : art)
            ansi_local_putc(c);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(art.size()));
}
BENCHMARK(BM_AnsiLocalPutc)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
