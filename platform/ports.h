// I/O ports: the UARTs of COM1-4, the two interrupt controllers and the CGA
// status and mode-control ports.
//
// A port with nothing behind it reads 0xFF and ignores writes, as on a PC.
// A COM port's UART is bound to its link when it is first touched; a link
// that cannot be opened leaves the UART absent.
#pragma once
#include <cstddef>
#include <cstdint>

// The CGA's ports; a VGA or monochrome adapter leaves them unanswered.
constexpr uint16_t CGA_MODE = 0x3D8;    // Out: mode control
constexpr uint8_t CGA_MODE_BLANKED = 0x25;  //   80x25 text, no burst, video off, blink
constexpr uint16_t CGA_STATUS = 0x3DA;  // In:  status
constexpr uint8_t CGA_STATUS_HRETRACE = 0x01;  //   display enable off
constexpr uint8_t CGA_STATUS_VRETRACE = 0x08;

constexpr uint8_t PORT_NOTHING = 0xFF;  // what a port with nothing behind it reads

// port_in(addr) and port_out(addr, value): each platform declares them in
// its own half of this header, ports_platform.h in its seam/ directory on
// the include path the door layer is built with (the door layer builds
// once per platform), as functions of its own or inline ones. There too,
// `PortHold hold(base)`, for a run of accesses to one UART's eight
// registers from `base` (the steps of one byte): `hold.in(reg)` and
// `hold.out(reg, value)` are port_in(base + reg) and port_out(base + reg,
// value), each an access of its own in its order; the platform may keep
// what it looked the port up for across the run.
#include "ports_platform.h"

// Why a link cannot be used, for start-up's message.
struct PortLinkError {
    char device[256];  // the line, as the sysop knows it: "serial device /dev/ttyS0"
    char reason[256];  // why, with a hint at what to do where there is one
};
// Opens the link behind COMn (1-4) now, so that start-up can refuse a dead
// line, and sets the line its UART interrupts on: `irq` 1-15, or 0 for the
// port's standard one (there are no jumpers to set, so the card is put
// where the driver was told to look). Returns 1 when the link is usable;
// else 0, with `err` filled in.
int port_link_open(int com, int irq, PortLinkError* err);

// A drop file can name the caller's line by a handle the door inherits
// from the BBS: a terminal, or the socket of a telnet connection.
constexpr int PORT_HANDLE_SERIAL = 1;
constexpr int PORT_HANDLE_TELNET = 2;
// Binds COMn (1-4) to that handle, before the port is first touched. The
// sysop's own setting for COMn, where there is one, still wins: that is
// how a BBS that writes a wrong handle is made usable.
void port_link_handle(int com, int kind, int32_t handle);
// 1 when the sysop's settings name the caller's line for COMn (1-4): the
// command line's --line, or a setting that can only be a caller's line or
// is the door's own terminal; 0 for none, and for a setting that only maps
// the port to a device.
int port_link_named(int com);
// 1 when a screen sent row by row to the caller on COMn (1-4) must place
// each row: KELVANE_TERM=xterm, or auto, since a terminal that homes on a
// clear as a BBS terminal does may still not wrap (minicom); 0 for a BBS
// terminal, and for a port without a link.
int port_link_places_rows(int com);
