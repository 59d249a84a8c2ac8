// The telnet link: an inherited socket whose bytes pass the telnet filter
// both ways, so that the driver sees only the caller's data.
#include <algorithm>
#include <cerrno>
#include <mutex>

#include "platform/host/link.h"
#include "platform/common/telnet.h"

namespace host {
namespace {

class TelnetLink : public Link {
public:
    explicit TelnetLink(std::unique_ptr<Link> wire) : wire_(std::move(wire)) {}

    int fd() const override { return wire_->fd(); }
    int out_fd() const override { return wire_->out_fd(); }

    ssize_t read(uint8_t* buf, size_t n) override
    {
        uint8_t raw[512];
        const ssize_t got = wire_->read(raw, std::min(n, sizeof raw));  // no more data bytes than asked
        if (got <= 0)
            return got;
        std::lock_guard<std::mutex> g(answering_);
        const size_t data = telnet_in(in_, raw, size_t(got), buf, &answer_);
        if (!owed_iac_)
            send_answers();
        if (data == 0) {
            errno = EAGAIN;  // commands only: nothing for the caller, and no end either
            return -1;
        }
        return ssize_t(data);
    }

    // Returns how many of `buf`'s bytes went out whole. A doubled 0xFF cut
    // in two by a full socket owes its second half, which goes first next
    // time, before anything else can come between.
    ssize_t write(const uint8_t* buf, size_t n) override
    {
        std::lock_guard<std::mutex> g(answering_);
        size_t done = 0;
        if (owed_iac_) {
            const ssize_t w = wire_->write(&TELNET_IAC, 1);
            if (w <= 0)
                return w;
            owed_iac_ = false;
            done = 1;  // buf[0] is that 0xFF
        }
        if (!send_answers() || done == n)
            return done ? ssize_t(done) : (errno = EAGAIN, -1);
        out_.clear();
        telnet_out(buf + done, n - done, &out_);
        const ssize_t w = wire_->write(reinterpret_cast<const uint8_t*>(out_.data()), out_.size());
        if (w < 0)
            return done ? ssize_t(done) : w;
        size_t pos = 0;
        while (done < n) {
            const size_t len = buf[done] == TELNET_IAC ? 2 : 1;
            if (pos + len > size_t(w)) {
                owed_iac_ = pos < size_t(w);
                break;
            }
            pos += len;
            done++;
        }
        return ssize_t(done);
    }

    bool write_never_waits() const override { return wire_->write_never_waits(); }
    void set_line(const model::LineParams& p) override { wire_->set_line(p); }
    void set_modem(bool dtr, bool rts) override { wire_->set_modem(dtr, rts); }
    uint8_t modem_in() override { return wire_->modem_in(); }
    bool has_modem_lines() const override { return wire_->has_modem_lines(); }
    size_t queued() override
    {
        std::lock_guard<std::mutex> g(answering_);
        return wire_->queued() + (owed_iac_ ? 1 : 0);
    }
    void give_back() override { wire_->give_back(); }

private:
    // True once every answer is on the wire.
    bool send_answers()
    {
        while (!answer_.empty()) {
            const ssize_t w = wire_->write(reinterpret_cast<const uint8_t*>(answer_.data()), answer_.size());
            if (w <= 0)
                return false;
            answer_.erase(0, size_t(w));
        }
        return true;
    }

    std::unique_ptr<Link> wire_;
    TelnetIn in_;
    // The reader's answers and the writer's data share the wire: where the
    // driver's flow writes while the binding's thread reads, one at a time.
    std::mutex answering_;
    std::string answer_;  // acknowledgements not yet sent: a few bytes per option at most
    std::string out_;
    bool owed_iac_ = false;
};

}  // namespace

std::unique_ptr<Link> link_telnet(std::unique_ptr<Link> wire) { return std::make_unique<TelnetLink>(std::move(wire)); }

std::unique_ptr<Link> link_open_telnet(int fd, LinkRefusal* why)
{
    std::unique_ptr<Link> wire = link_open_fd(fd, true, why);
    return wire ? link_telnet(std::move(wire)) : nullptr;
}

}  // namespace host
