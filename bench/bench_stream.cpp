// Writes one of the measured streams to standard output, for the
// whole-process measurements to show as a screen file.
//   bench_stream ansi|plain > FILE
#include <cstdio>
#include <cstring>

#include "bench/streams.h"

int main(int argc, char** argv)
{
    if (argc != 2 || (strcmp(argv[1], "ansi") != 0 && strcmp(argv[1], "plain") != 0)) {
        fprintf(stderr, "usage: bench_stream ansi|plain\n");
        return 2;
    }
    const std::string s = strcmp(argv[1], "ansi") == 0 ? ansi_art(STREAM_SIZE) : plain_text(STREAM_SIZE);
    return fwrite(s.data(), 1, s.size(), stdout) == s.size() ? 0 : 1;
}
