// A caller's line on the host, one implementation per kind: what the UART
// binding needs of it. The binding owns the thread, the transmit queue and
// the model; a link only moves bytes and carries the line's settings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

#include "platform/common/link_name.h"
#include "platform/linux/own_line.h"
#include "platform/model/uart_link.h"

namespace linux_host {

class Link {
public:
    virtual ~Link() = default;
    // The descriptor the binding's thread polls for input, and for output
    // where out_fd() is the same.
    virtual int fd() const = 0;
    // The descriptor bytes to the caller go to: fd() but for two pipes.
    virtual int out_fd() const { return fd(); }
    // Bytes from the caller: > 0, 0 at the far side's end, < 0 with errno.
    virtual ssize_t read(uint8_t* buf, size_t n) = 0;
    // Bytes to the caller, as write(2). Where writes never wait, the
    // driver's own thread writes whole batches itself, so a write may run
    // while the binding's thread reads; two writes never overlap.
    virtual ssize_t write(const uint8_t* buf, size_t n) = 0;
    // True when write() returns at once, with EAGAIN, rather than wait for
    // the far side to read.
    virtual bool write_never_waits() const { return false; }
    virtual void set_line(const model::LineParams& p) = 0;
    virtual void set_modem(bool dtr, bool rts) = 0;
    // CTS, DSR, RI and DCD as the UART_MSR_* line bits, hang-up aside.
    virtual uint8_t modem_in() = 0;
    // False when modem_in never changes: no modem lines, so that only the
    // hang-up ends the carrier and MSR needs no asking.
    virtual bool has_modem_lines() const { return true; }
    // Bytes the device has taken but not yet sent; 0 where it cannot tell.
    virtual size_t queued() { return 0; }
    // Leaves the line as it was found, without waiting for the caller.
    virtual void give_back() = 0;
};

// Why a link could not be made, and what the sysop can do about it.
struct LinkRefusal {
    std::string reason;
};

// What a COM port's line is: KELVANE_COMn names it ("stdio", "fd:N",
// "telnet:N", "tcp:HOST:PORT", "telnet-tcp:HOST:PORT" or a device's path); else a drop file's comm handle; else
// the port's own device.
LinkName link_name(int com);
// The line as start-up's message names it: "serial device /dev/ttyS0".
std::string link_title(const LinkName& n);
// Null with `why` filled in when the line is not usable. A line that is
// the door's own terminal is the caller's (term_is_callers).
std::unique_ptr<Link> link_open(const LinkName& n, LinkRefusal* why);

// A serial device or a pseudo-terminal by its path. Null with `why` filled
// in when the path is no usable line; `named` says that the sysop chose the
// path through `var`, which the hint then does not suggest again.
std::unique_ptr<Link> link_open_device(const std::string& path, const std::string& var, bool named,
                                       LinkRefusal* why);

// A serial device's modem inputs (TIOCMGET's TIOCM_* bits) as the
// UART_MSR_* line bits: CTS, DSR, RI, DCD; the outputs read as nothing.
uint8_t link_modem_status(int bits);

// A descriptor the door was started with: a terminal (raw while the door
// runs, then as found) or a connected stream socket; `socket_only` refuses
// a terminal. No modem lines: CTS and carrier are on until the far side
// closes; the line's speed and format are not the door's to set.
std::unique_ptr<Link> link_open_fd(int fd, bool socket_only, LinkRefusal* why);
// The socket of a telnet line: a socket only. The link carries the
// line's bytes as they are; the binding's caller filters speak the telnet.
std::unique_ptr<Link> link_open_telnet(int fd, LinkRefusal* why);
// Whether the line a name gives speaks telnet ("telnet:N", "telnet-tcp:").
bool link_speaks_telnet(const LinkName& n);
// Standard input and output: one terminal or socket on both, or a pipe or
// socket each, read from the first and written to the second.
std::unique_ptr<Link> link_open_stdio(LinkRefusal* why);
// Two descriptors the door was started with, each a pipe or a connected
// socket: `in` is read, `out` written; either's end is the far side's.
std::unique_ptr<Link> link_open_pair(int in, int out, LinkRefusal* why);
// A connected socket of the door's own making, that does not wait.
std::unique_ptr<Link> link_socket(int fd);
// A connection to a BBS that listens for its door at "HOST:PORT" (an IP
// address, in brackets for IPv6, or localhost); refused within five
// seconds when it does not answer.
std::unique_ptr<Link> link_open_tcp(const std::string& where, LinkRefusal* why);
// HOST:PORT, split; false with `why` said when it is no such thing.
bool link_tcp_address(const std::string& text, std::string* host, int* port, std::string* why);
// The line a name gives is the door's own terminal, input, output or error
// (noted as the caller's when it is): "stdio", a descriptor, or a device
// under any path.
bool link_names_doors_own(const LinkName& n);
// The line the sysop named is a caller's: named on the command line, or
// one that can only be a caller's (stdio, a descriptor, a connection, a
// socket), or the door's own terminal by any of its names. Any other
// device only maps the port to it, and a drop file that says local stays
// local.
bool link_names_callers(const LinkName& n);

}  // namespace linux_host
