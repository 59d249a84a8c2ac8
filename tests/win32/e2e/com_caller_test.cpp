// kelvane.exe as a Windows BBS starts it for a caller on a COM port. The
// door's port and the caller's are joined back to back (ctest's com_pair
// fixture: two of the prefix's COM ports on a pair of pseudo-terminals, so
// without modem lines). This test is the BBS (it writes the drop file, and
// for DOOR32.SYS holds the door's port and lets the door inherit the
// handle) and the caller (it has the other port).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/tutorial_stream.h"
#include "tests/win32/e2e/door_launch.h"

namespace {

HANDLE open_port(const char* name, DWORD flags, bool inheritable)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, inheritable};
    return CreateFileA((std::string("\\\\.\\") + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, &sa,
                       OPEN_EXISTING, flags, nullptr);
}

DCB state_of(HANDLE port)
{
    DCB d = {};
    d.DCBlength = sizeof d;
    EXPECT_TRUE(GetCommState(port, &d));
    return d;
}

std::string number(HANDLE h) { return std::to_string(reinterpret_cast<uintptr_t>(h)); }

// Writes all of `bytes` to a port opened for overlapped I/O.
bool write_port(HANDLE port, const std::string& bytes)
{
    OVERLAPPED ov = {};
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD put = 0;
    const bool ok = (WriteFile(port, bytes.data(), DWORD(bytes.size()), nullptr, &ov) ||
                     GetLastError() == ERROR_IO_PENDING) &&
                    GetOverlappedResult(port, &ov, &put, TRUE);
    CloseHandle(ov.hEvent);
    return ok && put == bytes.size();
}

class ComCaller : public DoorCall {
protected:
    HANDLE caller = INVALID_HANDLE_VALUE;
    HANDLE bbs_port = INVALID_HANDLE_VALUE;  // the door's port as the BBS holds it
    OVERLAPPED reading = {};

    void SetUp() override
    {
        caller = open_port(CALLER_COM, FILE_FLAG_OVERLAPPED, false);
        ASSERT_NE(caller, INVALID_HANDLE_VALUE)
            << CALLER_COM << ": error " << GetLastError() << " (ctest's com_pair fixture makes the port)";
        reading.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // The caller's terminal: every byte as it is.
        DCB d = {};
        d.DCBlength = sizeof d;
        ASSERT_TRUE(GetCommState(caller, &d));
        d.BaudRate = CBR_38400;
        d.fBinary = TRUE;
        d.fParity = d.fOutxCtsFlow = d.fOutxDsrFlow = d.fDsrSensitivity = d.fOutX = d.fInX = FALSE;
        d.ByteSize = 8;
        d.Parity = NOPARITY;
        d.StopBits = ONESTOPBIT;
        SetCommState(caller, &d);
        // A read waits for its first byte and ends soon after the last.
        COMMTIMEOUTS t = {2, 0, 0, 0, 0};
        SetCommTimeouts(caller, &t);
        PurgeComm(caller, PURGE_RXCLEAR | PURGE_TXCLEAR);  // what an earlier test's door left
    }

    void TearDown() override
    {
        DoorCall::TearDown();
        if (caller != INVALID_HANDLE_VALUE)
            CloseHandle(caller);
        if (bbs_port != INVALID_HANDLE_VALUE)
            CloseHandle(bbs_port);
        if (reading.hEvent)
            CloseHandle(reading.hEvent);
    }

    // The door on the sysop's own port for the caller: the drop file names
    // COM1, and KELVANE_COM1 says which Windows port that is.
    void start_door_sys()
    {
        config("GAP");
        dir.write("DOOR.SYS", door_sys("COM1:", "38400"));
        launch(DOOR_COM);
    }

    // The BBS took the caller on its port and hands the door the handle.
    void start_door32()
    {
        config("DOOR32");
        dir.write("DOOR32.SYS", door32_sys(1, number(bbs_port)));
        launch("");
    }

    int receive(char* buf, size_t n, DWORD ms) override
    {
        DWORD got = 0;
        if (!ReadFile(caller, buf, DWORD(n), nullptr, &reading) && GetLastError() != ERROR_IO_PENDING)
            return -1;
        if (WaitForSingleObject(reading.hEvent, ms) == WAIT_TIMEOUT)
            CancelIoEx(caller, &reading);
        if (!GetOverlappedResult(caller, &reading, &got, TRUE))
            return GetLastError() == ERROR_OPERATION_ABORTED ? 0 : -1;
        return int(got);
    }

    bool send_bytes(const std::string& bytes) override { return write_port(caller, bytes); }

    // The line stays: the tutorial's last bytes say that the rest is there.
    void rest_of_line() override { until(stream_closing(true)); }

    void expect_refused(const std::string& message)
    {
        std::string said;
        EXPECT_EQ(ended(&said), 1);
        EXPECT_EQ(said, "\xe2\x96\xa0 ERROR: Unable to open " + message + "!\a\a\n");
    }
};

TEST_F(ComCaller, TheWholeTutorialOnDoorSys)
{
    start_door_sys();
    whole_tutorial();
}

// The BBS keeps its port open and the door works on the inherited handle,
// at the drop file's speed with the port's own flow control off (the
// driver does CTS and XON/XOFF); afterwards the port is the BBS's again,
// as the BBS had set it.
TEST_F(ComCaller, TheWholeTutorialOnTheBbsHandle)
{
    bbs_port = open_port(DOOR_COM, FILE_FLAG_OVERLAPPED, true);
    ASSERT_NE(bbs_port, INVALID_HANDLE_VALUE) << DOOR_COM << ": error " << GetLastError();
    DCB bbs = state_of(bbs_port);
    bbs.BaudRate = CBR_19200;
    bbs.fOutxCtsFlow = TRUE;
    bbs.fRtsControl = RTS_CONTROL_HANDSHAKE;
    bbs.fOutX = bbs.fInX = TRUE;
    SetCommState(bbs_port, &bbs);
    const DCB before = state_of(bbs_port);
    ASSERT_EQ(before.BaudRate, DWORD(CBR_19200));
    start_door32();
    whole_tutorial([&] {
        const DCB door = state_of(bbs_port);
        EXPECT_EQ(door.BaudRate, DWORD(CBR_38400));
        EXPECT_EQ(door.ByteSize, 8);
        EXPECT_EQ(door.Parity, NOPARITY);
        EXPECT_FALSE(door.fOutxCtsFlow);
        EXPECT_FALSE(door.fOutX);
        EXPECT_FALSE(door.fInX);
    });
    const DCB after = state_of(bbs_port);
    EXPECT_EQ(after.BaudRate, before.BaudRate);
    EXPECT_EQ(after.fOutxCtsFlow, before.fOutxCtsFlow);
    EXPECT_EQ(after.fOutX, before.fOutX);
    EXPECT_EQ(after.fInX, before.fInX);
    ASSERT_TRUE(write_port(bbs_port, "Back at the BBS\r\n"));
    until("Back at the BBS\r\n");
}

// A handle for synchronous I/O would hold every byte to the caller behind
// a read that waits for the caller's next key.
TEST_F(ComCaller, AHandleWithoutOverlappedIoIsRefused)
{
    bbs_port = open_port(DOOR_COM, 0, true);
    ASSERT_NE(bbs_port, INVALID_HANDLE_VALUE) << DOOR_COM << ": error " << GetLastError();
    start_door32();
    expect_refused("comm handle " + number(bbs_port) +
                   " for COM1: a serial handle without overlapped I/O; the BBS must free the port and start the "
                   "door with DOOR.SYS (set KELVANE_COM1 to say where the caller is)");
}

// Windows keeps a COM port to the one program that has it open; wine
// does not (any number may open it, whatever their sharing), so there the
// door would simply share it.
TEST_F(ComCaller, APortInUseIsRefused)
{
    bbs_port = open_port(DOOR_COM, FILE_FLAG_OVERLAPPED, false);
    ASSERT_NE(bbs_port, INVALID_HANDLE_VALUE) << DOOR_COM << ": error " << GetLastError();
    const HANDLE again = open_port(DOOR_COM, FILE_FLAG_OVERLAPPED, false);
    if (again != INVALID_HANDLE_VALUE) {
        CloseHandle(again);
        GTEST_SKIP() << "this system (wine) lets a second program open a COM port that one holds";
    }
    start_door_sys();
    expect_refused(std::string("port ") + DOOR_COM + " for COM1: in use by another program");
}

}  // namespace
