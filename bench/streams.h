// The byte streams every measurement shows: typical ANSI art and plain
// text, each the same for every program measured.
#pragma once
#include <cstddef>
#include <string>

// Colour changes every few characters, cursor moves, and lines that end in
// CR LF, as drawing programs save them.
std::string ansi_art(size_t size);
// Words and blanks in lines of up to 79 characters, LF only.
std::string plain_text(size_t size);

constexpr size_t STREAM_SIZE = size_t(1) << 20;
