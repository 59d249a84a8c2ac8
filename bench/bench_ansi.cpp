// The local emulator against libvterm on the same streams: ANSI art and
// plain text, the window's 23 rows scrolling. `bench_ansi --feed WHICH`
// feeds one stream once through feed(), for an instruction count under
// callgrind (--toggle-collect=feed).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include <vterm.h>
}

#include "bench/streams.h"
#include "console/ansi.h"
#include "console/screen.h"

namespace {

const std::string& stream(bool ansi)
{
    static const std::string art = ansi_art(STREAM_SIZE), text = plain_text(STREAM_SIZE);
    return ansi ? art : text;
}

// A screen mirrored in memory, 80 x 23: the same window the door paints.
struct Vterm {
    VTerm* vt = vterm_new(23, 80);
    Vterm()
    {
        vterm_set_utf8(vt, 0);
        vterm_screen_reset(vterm_obtain_screen(vt), 1);
        vterm_input_write(vt, "\x1b[20h", 5);  // a line feed returns too, as in the door
    }
    ~Vterm() { vterm_free(vt); }
};

__attribute__((noinline)) void feed(const std::string& s, Vterm* vt)
{
    if (vt) {
        vterm_input_write(vt->vt, s.data(), s.size());
        return;
    }
    for (unsigned char c : s)
        ansi_local_putc(c);
}

void start_kelvane()
{
    scr_fill(1, 1, 25, 80, ' ', 7);
    scr_set_cursor(23, 1);  // every line feed scrolls
}

void BM_Kelvane(benchmark::State& state)
{
    const std::string& s = stream(state.range(0));
    start_kelvane();
    for (auto _ : state) {
        feed(s, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

// The text is written in bursts as a relay would hand it over.
void BM_Libvterm(benchmark::State& state)
{
    const std::string& s = stream(state.range(0));
    Vterm vt;
    for (auto _ : state) {
        feed(s, &vt);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

BENCHMARK(BM_Kelvane)->Arg(1)->Arg(0)->ArgName("ansi")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libvterm)->Arg(1)->Arg(0)->ArgName("ansi")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--feed") == 0) {
        const std::string which = argv[2];  // kelvane-ansi, kelvane-plain, libvterm-ansi, libvterm-plain
        const bool ansi = which.ends_with("-ansi");
        const std::string& s = stream(ansi);
        if (which.starts_with("libvterm")) {
            Vterm vt;
            feed(s, &vt);
        } else {
            start_kelvane();
            feed(s, nullptr);
        }
        printf("%zu bytes\n", s.size());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
