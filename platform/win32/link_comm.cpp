// The serial link: a COM port through the communications API. The driver
// does XON/XOFF and CTS itself, so the port has no flow control of its own.
#include <windows.h>

#include "platform/uart_regs.h"
#include "platform/win32/link.h"
#include "platform/win32/overlapped.h"

namespace win32 {
namespace {

constexpr ULONGLONG MODEM_CACHE_MS = 5;  // the driver polls MSR for every byte
// A read waits for its first byte as long as it takes, and ends 2 ms
// after the last one: what came is handed on soon, not when a buffer fills.
constexpr COMMTIMEOUTS READ_SOON = {2, 0, 0, 0, 0};

class CommLink : public Link {
public:
    CommLink(HANDLE h, const DCB& saved, const COMMTIMEOUTS& saved_timeouts, bool modem_lines)
        : h_(h), io_(h, false), saved_(saved), saved_timeouts_(saved_timeouts), modem_lines_(modem_lines)
    {
    }
    ~CommLink() override
    {
        io_.finish(0);
        CloseHandle(h_);
    }

    int events(HANDLE* out, bool reading, bool writing) override { return io_.events(out, reading, writing); }
    int read(uint8_t* buf, size_t n) override { return io_.read(buf, n); }
    int write(const uint8_t* buf, size_t n) override { return io_.write(buf, n); }
    bool sending() override { return io_.sending(); }

    void set_line(const model::LineParams& p) override
    {
        DCB d = {};
        d.DCBlength = sizeof d;
        if (!GetCommState(h_, &d))
            return;
        if (p.bps)
            d.BaudRate = DWORD(p.bps);
        d.ByteSize = BYTE(p.data_bits);
        d.Parity = p.parity == 'O' ? ODDPARITY : p.parity == 'E' ? EVENPARITY : p.parity == 'M' ? MARKPARITY
                   : p.parity == 'S' ? SPACEPARITY : NOPARITY;
        d.StopBits = p.stop_bits == 1 ? ONESTOPBIT : p.data_bits == 5 ? ONE5STOPBITS : TWOSTOPBITS;
        SetCommState(h_, &d);
    }

    void set_modem(bool dtr, bool rts) override
    {
        EscapeCommFunction(h_, dtr ? SETDTR : CLRDTR);
        EscapeCommFunction(h_, rts ? SETRTS : CLRRTS);
    }

    uint8_t modem_in() override
    {
        if (!modem_lines_)  // a port without lines (an emulated one): carrier until the far side goes
            return UART_MSR_CTS | UART_MSR_DSR | UART_MSR_DCD;
        const ULONGLONG now = GetTickCount64();
        if (!cache_valid_ || now - cache_ms_ >= MODEM_CACHE_MS) {
            DWORD s = 0;
            GetCommModemStatus(h_, &s);
            cache_ = uint8_t(((s & MS_CTS_ON) ? UART_MSR_CTS : 0) | ((s & MS_DSR_ON) ? UART_MSR_DSR : 0) |
                             ((s & MS_RING_ON) ? UART_MSR_RI : 0) | ((s & MS_RLSD_ON) ? UART_MSR_DCD : 0));
            cache_ms_ = now;
            cache_valid_ = true;
        }
        return cache_;
    }

    bool has_modem_lines() const override { return modem_lines_; }

    // DTR stays up, so that the door's end does not hang the caller up
    // while the handle is open; the port's driver may still drop it when
    // its last handle closes.
    void give_back(int ms) override
    {
        io_.finish(ms);
        DCB back = saved_;
        back.fDtrControl = DTR_CONTROL_ENABLE;
        SetCommState(h_, &back);
        COMMTIMEOUTS t = saved_timeouts_;
        SetCommTimeouts(h_, &t);
    }

private:
    HANDLE h_;
    OverlappedIo io_;
    DCB saved_;
    COMMTIMEOUTS saved_timeouts_;
    bool modem_lines_;
    uint8_t cache_ = 0;
    ULONGLONG cache_ms_ = 0;
    bool cache_valid_ = false;
};

// Whether the handle was opened for synchronous I/O, where a read that
// waits holds up every write: only the system's own layer can say.
bool synchronous(HANDLE h)
{
    struct IoStatus {
        void* status;
        ULONG_PTR information;
    };
    using QueryFile = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
    constexpr int FILE_MODE_INFORMATION = 16;
    constexpr ULONG SYNCHRONOUS_IO = 0x10 | 0x20;  // alertable or not
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    const auto query = ntdll ? reinterpret_cast<QueryFile>(
                                   reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationFile")))
                             : nullptr;
    IoStatus io;
    ULONG mode = 0;
    return query && query(h, &io, &mode, sizeof mode, FILE_MODE_INFORMATION) >= 0 && (mode & SYNCHRONOUS_IO);
}

// Takes `h` as the caller's line when it is a serial port; else closes it
// when it is `ours` (an inherited handle is left as it came).
std::unique_ptr<Link> comm_link(HANDLE h, bool ours, LinkRefusal* why)
{
    DCB saved = {};
    saved.DCBlength = sizeof saved;
    COMMTIMEOUTS saved_timeouts;
    if (GetFileType(h) != FILE_TYPE_CHAR || !GetCommState(h, &saved) || !GetCommTimeouts(h, &saved_timeouts)) {
        if (ours)
            CloseHandle(h);
        why->reason = "not a serial port";
        return nullptr;
    }
    if (!ours && synchronous(h)) {
        why->reason = "a serial handle without overlapped I/O; the BBS must free the port and start the door "
                      "with DOOR.SYS";
        return nullptr;
    }
    // Every byte to the driver (XON and XOFF too), eight bits, no parity,
    // no flow control of the port's own; DTR and RTS up.
    DCB d = saved;
    d.fBinary = TRUE;
    d.fParity = FALSE;
    d.fOutxCtsFlow = d.fOutxDsrFlow = d.fDsrSensitivity = FALSE;
    d.fDtrControl = DTR_CONTROL_ENABLE;
    d.fRtsControl = RTS_CONTROL_ENABLE;
    d.fTXContinueOnXoff = TRUE;
    d.fOutX = d.fInX = d.fErrorChar = d.fNull = d.fAbortOnError = FALSE;
    d.ByteSize = 8;
    d.Parity = NOPARITY;
    SetCommState(h, &d);
    COMMTIMEOUTS t = READ_SOON;
    SetCommTimeouts(h, &t);
    DWORD lines;
    const bool modem_lines = GetCommModemStatus(h, &lines);
    return std::make_unique<CommLink>(h, saved, saved_timeouts, modem_lines);
}

}  // namespace

std::unique_ptr<Link> link_open_comm(const std::string& name, LinkRefusal* why)
{
    const std::string path = name.rfind("\\\\.\\", 0) == 0 ? name : "\\\\.\\" + name;
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        why->reason = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? "no such port"
                      : err == ERROR_ACCESS_DENIED                              ? "in use by another program"
                                                                                : error_text(err);
        return nullptr;
    }
    return comm_link(h, true, why);
}

std::unique_ptr<Link> link_open_comm_handle(const std::string& handle, LinkRefusal* why)
{
    const HANDLE h = inherited_handle(handle, why);
    if (!h)
        return nullptr;
    return comm_link(h, false, why);
}

std::string error_text(DWORD code)
{
    char buf[256];
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                                   sizeof buf, nullptr);
    std::string s = n ? std::string(buf, n) : "error " + std::to_string(code);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s;
}

}  // namespace win32
