// The sysop's command interpreter in the door's own console, when the sysop
// allowed one.
#include <windows.h>

#include <string>

#include "platform/common/shell_setting.h"
#include "platform/dos.h"
#include "platform/win32/console.h"
#include "platform/win32/wake.h"

int dos_shell_enabled() { return shell_setting() ? 1 : 0; }

// The interpreter shares the console, and so Ctrl-C and Ctrl-Break, which
// are its own while it runs. It inherits no handle: the caller's line is
// not its business.
int dos_run_shell()
{
    const char* program = shell_setting();
    if (!program)
        return 0;
    std::string command = "\"";
    command += program;
    command += '"';
    if (!win32::con_suspend())
        return 0;  // no console of its own: no shell
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    const bool ran = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    if (ran) {
        CloseHandle(pi.hThread);
        const HANDLE waits[2] = {pi.hProcess, win32::quit_event()};
        // A door told to end (its console closing) ends the shell first.
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
            TerminateProcess(pi.hProcess, 1);
            WaitForSingleObject(pi.hProcess, 5000);
        }
        CloseHandle(pi.hProcess);
    }
    win32::con_resume();
    return ran ? 0 : -1;
}
