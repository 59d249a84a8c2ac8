// The socket link: a connection the BBS accepted and let the door inherit,
// as DOOR32.SYS hands it over. It is read and written as the handle it is,
// so that its mode (blocking or not) stays as the BBS set it. No modem
// lines: CTS on, carrier until the far side closes.
#include <winsock2.h>
#include <windows.h>

#include "platform/uart_regs.h"
#include "platform/win32/link.h"
#include "platform/win32/overlapped.h"

namespace win32 {
namespace {

class SocketLink : public Link {
public:
    explicit SocketLink(HANDLE h) : h_(h), io_(h, true) {}
    // An inherited socket that this process's Winsock does not list (as
    // under wine) is closed as the handle it also is.
    ~SocketLink() override
    {
        io_.finish(0);
        if (closesocket(SOCKET(h_)) != 0)
            CloseHandle(h_);
    }

    int events(HANDLE* out, bool reading, bool writing) override { return io_.events(out, reading, writing); }

    int read(uint8_t* buf, size_t n) override
    {
        if (data_.empty()) {
            uint8_t raw[256];
            const int got = io_.read(raw, sizeof raw);
            if (got <= 0)
                return got;
            data_.append(reinterpret_cast<const char*>(raw), size_t(got));
        }
        const size_t k = n < data_.size() ? n : data_.size();
        data_.copy(reinterpret_cast<char*>(buf), k);
        data_.erase(0, k);
        return int(k);
    }

    // No more than the writer takes at once: what the link has taken goes
    // out even while the caller's XOFF holds the rest.
    int write(const uint8_t* buf, size_t n) override { return io_.write(buf, n); }
    bool sending() override { return io_.sending(); }

    void set_line(const model::LineParams&) override {}
    void set_modem(bool, bool) override {}
    uint8_t modem_in() override { return UART_MSR_CTS | UART_MSR_DSR | UART_MSR_DCD; }
    bool has_modem_lines() const override { return false; }
    void give_back(int ms) override { io_.finish(ms); }

private:
    HANDLE h_;
    OverlappedIo io_;
    std::string data_;  // the caller's bytes, not yet read by the binding
};

bool winsock_started()
{
    static const bool ok = [] {
        WSADATA wsa;
        return WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    }();
    return ok;
}

}  // namespace

std::unique_ptr<Link> link_open_socket(const std::string& handle, LinkRefusal* why)
{
    const HANDLE h = inherited_handle(handle, why);
    if (!h)
        return nullptr;
    if (!winsock_started()) {
        why->reason = "Winsock cannot be started";
        return nullptr;
    }
    const SOCKET s = SOCKET(h);
    u_long waiting;
    if (GetFileType(h) != FILE_TYPE_PIPE || ioctlsocket(s, FIONREAD, &waiting) != 0) {
        why->reason = "not a socket";
        return nullptr;
    }
    // Not every Winsock can say this of an inherited socket (wine cannot);
    // where it can, a listening socket is refused here rather than read.
    int listening = 0;
    int len = sizeof listening;
    if (getsockopt(s, SOL_SOCKET, SO_ACCEPTCONN, reinterpret_cast<char*>(&listening), &len) == 0 && listening) {
        why->reason = "a listening socket, not a caller's connection";
        return nullptr;
    }
    return std::make_unique<SocketLink>(h);
}

}  // namespace win32
