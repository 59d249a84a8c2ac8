// The telnet protocol on a socket link: the filter both hosts share, as the
// socket link's codec.
#include "platform/common/telnet.h"
#include "platform/win32/link.h"

namespace win32 {
namespace {

class TelnetCodec : public LineCodec {
public:
    void from_line(const uint8_t* in, size_t n, std::string& data, std::string& reply) override
    {
        const size_t at = data.size();
        data.resize(at + n);  // never more data bytes than came
        const size_t got = telnet_in(in_, in, n, reinterpret_cast<uint8_t*>(data.data()) + at, &reply);
        data.resize(at + got);
    }
    void to_line(const uint8_t* in, size_t n, std::string& wire) override { telnet_out(in, n, &wire); }

private:
    TelnetIn in_;
};

}  // namespace

std::unique_ptr<LineCodec> telnet_codec() { return std::make_unique<TelnetCodec>(); }

}  // namespace win32
