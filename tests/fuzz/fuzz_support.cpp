#include "tests/fuzz/fuzz_support.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "door/reading.h"
#include "door/session.h"
#include "platform/dos.h"
#include "tests/support/sim_reset.h"

// The targets are linked with --wrap=exit, --wrap=dos_fopen and
// --wrap=dos_fclose: the door layer is unchanged, and only a call made while
// fuzz_run runs comes back; every other exit (libFuzzer's own) is the real one.
// The wrapped file services go by their linker names.
extern "C" {
[[noreturn]] void __real_exit(int code);
DosFile* __real__Z9dos_fopenPKcS0_(const char* path, const char* mode);
int __real__Z10dos_fcloseP7DosFile(DosFile* f);
}

namespace {
std::jmp_buf back;
bool armed;
int exit_code;
std::set<DosFile*> open_files;
}  // namespace

extern "C" [[noreturn]] void __wrap_exit(int code)
{
    if (!armed)
        __real_exit(code);
    armed = false;
    exit_code = code;
    std::longjmp(back, 1);
}

extern "C" DosFile* __wrap__Z9dos_fopenPKcS0_(const char* path, const char* mode)
{
    DosFile* f = __real__Z9dos_fopenPKcS0_(path, mode);
    if (f)
        open_files.insert(f);
    return f;
}

extern "C" int __wrap__Z10dos_fcloseP7DosFile(DosFile* f)
{
    open_files.erase(f);
    return __real__Z10dos_fcloseP7DosFile(f);
}

int fuzz_run(void (*body)())
{
    exit_code = -1;
    if (setjmp(back) == 0) {
        armed = true;
        body();
        armed = false;
    }
    // Door code that ended the program left its files to the system.
    for (DosFile* f : open_files)
        __real__Z10dos_fcloseP7DosFile(f);
    open_files.clear();
    cur_file = nullptr;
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
    return path;
}

void fuzz_check(bool cond, const char* what)
{
    if (!cond) {
        fprintf(stderr, "fuzz check failed: %s\n", what);
        abort();
    }
}
