#include "tests/fuzz/fuzz_support.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "door/reading.h"
#include "door/session.h"
#include "platform/dos.h"
#include "tests/support/sim_reset.h"

// The targets are linked with --wrap=exit: the door layer is unchanged, and
// only a call made while fuzz_run runs comes back; every other exit
// (libFuzzer's own) is the real one. The files door code left open when it
// ended the program are closed by the next input's reset.
extern "C" [[noreturn]] void __real_exit(int code);

namespace {
std::jmp_buf back;
bool armed;
int exit_code;
}  // namespace

extern "C" [[noreturn]] void __wrap_exit(int code)
{
    if (!armed)
        __real_exit(code);
    armed = false;
    exit_code = code;
    std::longjmp(back, 1);
}

int fuzz_run(void (*body)())
{
    exit_code = -1;
    if (setjmp(back) == 0) {
        armed = true;
        body();
        armed = false;
    }
    return exit_code;
}

const std::string& fuzz_dir()
{
    struct Dir {
        std::string path;
        Dir()
        {
            char tmpl[] = "/tmp/kelvane-fuzz-XXXXXX";
            if (!mkdtemp(tmpl))
                abort();
            path = tmpl;
        }
        ~Dir() { std::filesystem::remove_all(path); }
    };
    static const Dir dir;
    return dir.path;
}

std::string fuzz_write(const std::string& name, const unsigned char* data, size_t size)
{
    const std::string path = fuzz_dir() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        abort();
    // A last byte of 0xF9-0xFE, rare in the files the targets read, makes
    // the file one that reading meets a fault in, half-way through.
    static constexpr SimFileFault faults[] = {SimFileFault::MISSING,     SimFileFault::UNOPENABLE,
                                              SimFileFault::READ_ERROR,  SimFileFault::CUT_SHORT,
                                              SimFileFault::SHORT_READS, SimFileFault::READ_ERROR_ONCE};
    const unsigned last = size ? data[size - 1] : 0;
    if (last >= 0xF9 && last <= 0xFE)
        sim_file_fault(name, faults[last - 0xF9], last == 0xFD ? 1 + size % 7 : size / 2);
    return path;
}

void fuzz_check(bool cond, const char* what)
{
    if (!cond) {
        fprintf(stderr, "fuzz check failed: %s\n", what);
        abort();
    }
}
