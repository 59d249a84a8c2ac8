// What the tutorial sends a remote caller, piece by piece, as the tests
// that check the caller's byte stream expect it.
#pragma once
#include <string>

std::string on_line(const std::string& text);  // newlines as the port sends them: LF CR
std::string stream_banner(bool ansi);          // up to and including the RIPscrip query
std::string stream_help1(const std::string& sysop, bool coloured);
std::string stream_help2(bool ansi);
std::string stream_continue(bool ansi);
std::string stream_closing(bool ansi);         // the closing line and, for ANSI, the exit's colour reset
// What a telnet line gets ahead of the door's first byte: WILL ECHO, WILL
// SUPPRESS-GO-AHEAD, WILL BINARY, DO BINARY.
inline const std::string telnet_offer_stream("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00", 12);
