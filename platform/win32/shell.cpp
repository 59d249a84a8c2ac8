// The sysop's command interpreter in the door's own console.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "platform/win32/console.h"
#include "platform/win32/wake.h"

// The interpreter shares the console, and so Ctrl-C and Ctrl-Break, which
// are its own while it runs. It inherits no handle: the caller's line is
// not its business.
void dos_run_shell()
{
    const char* comspec = getenv("COMSPEC");
    std::string command = "\"";
    command += comspec && *comspec ? comspec : "cmd.exe";
    command += '"';
    if (!win32::con_suspend())
        return;  // no console of its own: no shell
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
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
}
