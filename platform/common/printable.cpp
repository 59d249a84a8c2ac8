#include "platform/common/printable.h"

std::string printable(const char* text)
{
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        out += *p < 0x20 || *p >= 0x7F ? '?' : char(*p);
    return out;
}
