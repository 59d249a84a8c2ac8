// For every test program under wine: bare newlines on standard output (the
// runner on Linux reads the list of tests from it), and a crash or an abort
// is a failure of its own, never a dialog or a debugger that waits.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace {
const bool installed = [] {
    _setmode(1, _O_BINARY);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    return true;
}();
}  // namespace
