// The telnet link over a wire that takes only part of each write: every
// 0xFF still goes out doubled and whole, and no answer comes between the
// two halves of a pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "platform/host/link.h"

namespace {

// A wire that takes, write after write, the next count of its script
// (0: nothing, EAGAIN), and gives the link what the test puts to read.
class ScriptedWire : public host::Link {
public:
    ScriptedWire(std::vector<size_t> takes, std::string* wire) : takes_(std::move(takes)), wire_(*wire) {}
    std::string to_read;

    int fd() const override { return -1; }
    ssize_t read(uint8_t* buf, size_t n) override
    {
        const size_t k = std::min(n, to_read.size());
        if (!k) {
            errno = EAGAIN;
            return -1;
        }
        to_read.copy(reinterpret_cast<char*>(buf), k);
        to_read.erase(0, k);
        return ssize_t(k);
    }
    ssize_t write(const uint8_t* buf, size_t n) override
    {
        const size_t k = std::min(n, takes_[turn_++ % takes_.size()]);
        if (!k) {
            errno = EAGAIN;
            return -1;
        }
        wire_.append(reinterpret_cast<const char*>(buf), k);
        return ssize_t(k);
    }
    void set_line(const model::LineParams&) override {}
    void set_modem(bool, bool) override {}
    uint8_t modem_in() override { return 0; }
    void give_back() override {}

private:
    std::vector<size_t> takes_;
    size_t turn_ = 0;
    std::string& wire_;
};

struct Script {
    const char* name;
    std::vector<size_t> takes;
};

class TelnetPartialWrites : public ::testing::TestWithParam<Script> {};

TEST_P(TelnetPartialWrites, PairsStayWhole)
{
    std::mt19937 rng(5);
    std::string sent;
    for (int i = 0; i < 3000; i++)
        sent += rng() % 3 ? char(rng()) : '\xff';
    std::string wire;
    auto owned = std::make_unique<ScriptedWire>(GetParam().takes, &wire);
    ScriptedWire* raw = owned.get();
    const std::unique_ptr<host::Link> link = host::link_telnet(std::move(owned));

    // As the binding's thread does: what a write took is gone from the
    // queue, the rest is offered again; now and then the caller demands
    // that an option stop, which the door acknowledges.
    std::string answers_due;
    size_t at = 0;
    for (int turn = 0; at < sent.size(); turn++) {
        ASSERT_LT(turn, 100000) << "no progress";
        if (turn % 3 == 0 && turn / 3 < 200) {
            const char option = char(turn / 3);
            raw->to_read = std::string("\xff\xfe") + option;
            uint8_t data[16];
            EXPECT_EQ(link->read(data, sizeof data), -1) << "a command is no data";
            answers_due += std::string("\xff\xfc") + option;
        }
        const ssize_t w = link->write(reinterpret_cast<const uint8_t*>(sent.data() + at), sent.size() - at);
        if (w > 0)
            at += size_t(w);
    }
    while (link->write(reinterpret_cast<const uint8_t*>("."), 1) != 1) {  // what answers are left go first
    }
    sent += '.';

    std::string data, answers;
    for (size_t i = 0; i < wire.size(); i++) {
        if (wire[i] != '\xff') {
            data += wire[i];
            continue;
        }
        ASSERT_LT(i + 1, wire.size()) << "a lone IAC at the end";
        if (wire[i + 1] == '\xff') {
            data += '\xff';
            i++;
        } else {
            ASSERT_EQ(wire[i + 1], '\xfc') << "only WONT is ever sent; at " << i;
            ASSERT_LT(i + 2, wire.size());
            answers += wire.substr(i, 3);
            i += 2;
        }
    }
    EXPECT_TRUE(data == sent) << "first difference at "
                              << std::mismatch(data.begin(), data.end(), sent.begin()).first - data.begin();
    EXPECT_EQ(answers, answers_due);
}

INSTANTIATE_TEST_SUITE_P(Wires, TelnetPartialWrites, ::testing::Values(
    Script{"one_byte_a_time", {1}},
    Script{"two", {2}},
    Script{"three", {3}},
    Script{"one_then_full", {1, 0}},
    Script{"odd_runs_and_full_sockets", {5, 0, 0, 2, 7, 1, 0}},
    Script{"all_at_once", {1 << 20}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
