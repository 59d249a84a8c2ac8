/*
 * Fits a typed line into a fixed buffer: UTF-8 becomes CP437 first, then both routes drop one
 * trailing CR, cut and terminate.
 */
#include "platform/real_hosts/console_line.h"

#include <cstring>
#include <utility>

#include "platform/common/cp437.h"

namespace real_hosts {

char* console_line_keep(std::string line, char* buf, size_t size)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Leaves room for the NUL: a buffer of 10 keeps 9 characters.
    if (line.size() > size - 1)
        line.resize(size - 1);
    memcpy(buf, line.c_str(), line.size() + 1);
    return buf;
}

char* console_line_utf8(const std::string& bytes, char* buf, size_t size)
{
    std::string line(bytes.size(), '\0');  // never longer than the bytes
    line.resize(cp437_from_utf8(bytes.data(), bytes.size(), line.data()));
    return console_line_keep(std::move(line), buf, size);
}

}  // namespace real_hosts
