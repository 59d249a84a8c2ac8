// A caller's line on Windows, one implementation per kind: what the UART
// binding needs of it. The binding owns the thread, the transmit queue and
// the model; a link only moves bytes and carries the line's settings.
// Nothing here waits: the binding's thread waits on the link's events.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/common/link_name.h"
#include "platform/model/uart_link.h"

namespace win32 {

class Link {
public:
    virtual ~Link() = default;
    // The events that tell the thread that a read (`reading`) or a write
    // (`writing`) it found busy may now get further; returns how many it
    // put in `out` (at most two).
    virtual int events(HANDLE* out, bool reading, bool writing) = 0;
    // Bytes from the caller: > 0; 0 when none has come yet; -1 when the far
    // side is gone.
    virtual int read(uint8_t* buf, size_t n) = 0;
    // Bytes to the caller: how many the link took (0 while it is still busy
    // with earlier ones); -1 when the far side is gone.
    virtual int write(const uint8_t* buf, size_t n) = 0;
    // True while bytes it took have not yet gone out.
    virtual bool sending() = 0;
    virtual void set_line(const model::LineParams& p) = 0;
    virtual void set_modem(bool dtr, bool rts) = 0;
    // CTS, DSR, RI and DCD as the UART_MSR_* line bits, hang-up aside.
    virtual uint8_t modem_in() = 0;
    // False when modem_in never changes: no modem lines, so that the line
    // is paced by its far side's reading, as a socket is.
    virtual bool has_modem_lines() const { return true; }
    // Leaves the line as it was found; what is still being sent goes on
    // for at most `ms` milliseconds.
    virtual void give_back(int ms) = 0;
};

// Why a link could not be made, and what the sysop can do about it.
struct LinkRefusal {
    std::string reason;
};

// A serial port by its name ("COM1", or "\\.\COM12"). Null with `why`
// filled in when it is no usable port.
std::unique_ptr<Link> link_open_comm(const std::string& name, LinkRefusal* why);

// An inherited serial port by its handle's number, as a BBS writes it. The
// handle must have been opened for overlapped I/O: a port's reads and
// writes go on side by side. Null with `why` filled in otherwise.
std::unique_ptr<Link> link_open_comm_handle(const std::string& handle, LinkRefusal* why);

// The handle a BBS names by its number, if this process has it.
HANDLE inherited_handle(const std::string& number, LinkRefusal* why);

// Which line a COM port is on: "COMn", "socket:N", "telnet:N" or "comm:N".
LinkName link_name(int com);
// The line as start-up's messages name it.
std::string link_title(const LinkName& n);
std::unique_ptr<Link> link_open(const LinkName& n, LinkRefusal* why);
// Whether the line a name gives speaks telnet ("telnet:N"): its bytes
// pass the binding's caller filters' telnet both ways.
bool link_speaks_telnet(const LinkName& n);
// The line the sysop named is a caller's: named on the command line, or an
// inherited handle; a port's name ("COM12") only maps the port to it.
bool link_names_callers(const LinkName& n);

// An inherited socket by its handle's number, as a BBS writes it; its
// bytes as they are, telnet or not. Null with
// `why` filled in when the number is no connected socket of this process.
std::unique_ptr<Link> link_open_socket(const std::string& handle, LinkRefusal* why);

// The system's words for an error code, without the line break it ends in.
std::string error_text(DWORD code);

}  // namespace win32
