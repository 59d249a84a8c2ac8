// run_child on Windows, which cannot fork: the child is this program run
// again for the current test alone. It replays the results of the test's
// earlier run_child calls (what the parent got from them), works in the
// parent's temporary directories, and at the call it is for runs the body
// and reports what it left, as the forked child does on POSIX.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "tests/support/child.h"
#include "tests/win32/child_dirs.h"

namespace {

namespace fs = std::filesystem;

using child_dirs::get;
using child_dirs::put;
constexpr DWORD CHILD_LIMIT_MS = 60000;  // a hang is a failure, not a stuck suite

void put_result(std::ostream& o, const ChildResult& r)
{
    o << r.exit_code << ' ' << r.returned << ' ' << r.row << ' ' << r.col << ' ' << r.ended_ms << ' ';
    put(o, r.console);
    put(o, r.sent);
    put(o, r.screen);
    put(o, r.notes);
}

bool get_result(std::istream& in, ChildResult* r)
{
    return bool(in >> r->exit_code >> r->returned >> r->row >> r->col >> r->ended_ms) && in.get() == ' ' && get(in, &r->console) &&
           get(in, &r->sent) && get(in, &r->screen) && get(in, &r->notes);
}

// ---- the parent: what the current test has had so far ----------------------

struct Record {
    std::string test;
    std::vector<ChildResult> results;
};

Record& record()
{
    static Record r;
    const std::string now = child_dirs::current_test();
    if (r.test != now)
        r = Record{now, {}};
    return r;
}

// ---- the child: what it was told -------------------------------------------------

struct Told {
    size_t call = 0;  // the run_child call to run, counted from 1
    std::vector<ChildResult> replay;
    size_t calls_seen = 0;
};

Told& told()
{
    static Told t = [] {
        Told t;
        t.call = strtoul(getenv(child_dirs::VAR), nullptr, 10);
        std::ifstream results(child_dirs::scratch() + "/replay", std::ios::binary);
        ChildResult r;
        while (get_result(results, &r))
            t.replay.push_back(r);
        return t;
    }();
    return t;
}

// Registered first in the child, so it runs last: after the door's own
// exit handler.
void report()
{
    ChildResult r;
    sim_cursor(&r.row, &r.col);
    r.ended_ms = long(sim_now_ms());
    r.console = sim_console();
    r.notes = sim_notes();
    r.sent = sim_uart_sent(1);
    r.screen.assign(reinterpret_cast<const char*>(sim_text()), 4000);
    std::ofstream o(child_dirs::scratch() + "/report", std::ios::binary);
    put_result(o, r);
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The exit code as POSIX would give it: -1 for a death by a fault, by the
// time limit, or by abort (whose code is 3).
int exit_code_of(HANDLE process)
{
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(process, CHILD_LIMIT_MS) != WAIT_OBJECT_0) {
        TerminateProcess(process, DWORD(-1));
        WaitForSingleObject(process, INFINITE);
        return -1;
    }
    GetExitCodeProcess(process, &code);
    return code >= 0xC0000000u || code == 3 ? -1 : int(code);
}

ChildResult spawn(Record& rec)
{
    std::error_code ec;
    const fs::path scratch = fs::temp_directory_path() / ("kelvane-child-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(scratch, ec);
    fs::create_directory(scratch);
    {
        std::ofstream replay(scratch / "replay", std::ios::binary);
        for (const ChildResult& r : rec.results)
            put_result(replay, r);
        std::ofstream dirs(scratch / "dirs", std::ios::binary);
        for (const std::string& d : child_dirs::made())
            put(dirs, d);
    }
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string command = quoted(exe) + " --gtest_brief=1 --gtest_filter=" + rec.test;
    const std::string value = std::to_string(rec.results.size() + 1) + " " + scratch.string();
    SetEnvironmentVariableA(child_dirs::VAR, value.c_str());
    // Its one test is run whatever shard of the tests the parent runs.
    SetEnvironmentVariableA("GTEST_TOTAL_SHARDS", nullptr);
    SetEnvironmentVariableA("GTEST_SHARD_INDEX", nullptr);
    // Its output is the parent's: what a failure inside it says shows.
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError})
        SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION pi;
    fflush(nullptr);
    // Wine, with many processes starting at once, now and then refuses one
    // with an internal error (1359) that the next try does not meet.
    BOOL started = FALSE;
    for (int tries = 0; !started && tries < 10; tries++) {
        started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR)
            break;
        if (!started)
            Sleep(200);
    }
    SetEnvironmentVariableA(child_dirs::VAR, nullptr);
    ChildResult r;
    if (!started) {
        ADD_FAILURE() << "cannot start the child: error " << GetLastError();
        return r;
    }
    CloseHandle(pi.hThread);
    r.exit_code = exit_code_of(pi.hProcess);
    CloseHandle(pi.hProcess);
    r.returned = r.exit_code == 200;
    std::ifstream in(scratch / "report", std::ios::binary);
    ChildResult reported;
    if (get_result(in, &reported)) {
        reported.exit_code = r.exit_code;
        reported.returned = r.returned;
        r = reported;
    }
    in.close();
    fs::remove_all(scratch, ec);
    return r;
}

}  // namespace

ChildResult run_child(const std::function<void()>& body)
{
    if (child_dirs::scratch().empty()) {
        Record& rec = record();
        ChildResult r = spawn(rec);
        rec.results.push_back(r);
        return r;
    }
    Told& t = told();
    const size_t call = ++t.calls_seen;
    if (call < t.call && call <= t.replay.size())
        return t.replay[call - 1];
    if (call != t.call) {  // the test took another way than in the parent
        fprintf(stderr, "child: run_child call %zu of %s is not the one it was started for\n", call,
                child_dirs::current_test().c_str());
        _exit(98);
    }
    atexit(report);
    body();
    exit(200);  // the code came back
}
