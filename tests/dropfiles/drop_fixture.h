// Drop-file tests start from a session whose drop_path is a fresh
// directory, as read_config leaves it: upper-cased, ending in a backslash.
#pragma once
#include "door/reading.h"
#include "door/text.h"
#include "tests/support/child.h"
#include "tests/support/drop_samples.h"
#include "tests/support/files.h"
#include "tests/support/sim_fixture.h"

// The caller's fields, as a reader leaves them.
struct Caller {
    const char* user_name;
    const char* alias;
    const char* city;
    const char* phone;
    int16_t ansi, security_level, minutes_allowed, node, error_correcting;
    int32_t baud_rate;
    int16_t com_port;
};

inline void expect_caller(const Caller& c)
{
    EXPECT_STREQ(door.user_name, c.user_name);
    EXPECT_STREQ(door.alias, c.alias);
    EXPECT_STREQ(door.city, c.city);
    EXPECT_STREQ(door.phone, c.phone);
    EXPECT_EQ(door.ansi, c.ansi);
    EXPECT_EQ(door.security_level, c.security_level);
    EXPECT_EQ(door.minutes_allowed, c.minutes_allowed);
    EXPECT_EQ(door.node, c.node);
    EXPECT_EQ(door.error_correcting, c.error_correcting);
    EXPECT_EQ(door.baud_rate, c.baud_rate);
    EXPECT_EQ(door.com_port, c.com_port);
    EXPECT_EQ(cur_file, nullptr) << "closed";
}

class Drop : public SimTest {
protected:
    TempDir dir;
    void SetUp() override
    {
        SimTest::SetUp();
        std::string p = dir.path() + "\\";
        for (char& c : p)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        copy_text(door.drop_path, p.c_str(), DOOR_TEXT);
    }
    ChildResult fails(void (*reader)()) { return run_child([reader] { reader(); }); }
    // The path the reader's messages name.
    std::string path_of(const char* file) const { return std::string(door.drop_path) + file; }
};
