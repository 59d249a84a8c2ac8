// The caller's terminal as the sysop says it, through the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/common/charset_env.h"

namespace {

constexpr Charset CP = Charset::cp437, U8 = Charset::utf8;
constexpr CallerTerm BBS = CallerTerm::ansi_bbs, XT = CallerTerm::xterm, AUTO = CallerTerm::detect;

// One row: the two settings and what comes of them. When ok is false, cs and ct are only fillers,
// as the test returns before comparing them.
struct EnvCase {
    const char* name;
    const char* charset;  // null: unset
    const char* term;
    bool ok;
    Charset cs;
    CallerTerm ct;
};
class FromEnv : public ::testing::TestWithParam<EnvCase> {};

TEST_P(FromEnv, Settings)
{
    const EnvCase& c = GetParam();
    c.charset ? setenv("KELVANE_CHARSET", c.charset, 1) : unsetenv("KELVANE_CHARSET");
    c.term ? setenv("KELVANE_TERM", c.term, 1) : unsetenv("KELVANE_TERM");
    // Left without a value: they are read only after a success, which must have set both.
    Charset cs;
    CallerTerm ct;
    std::string why;
    EXPECT_EQ(caller_terminal_from_env(&cs, &ct, &why), c.ok);
    // Unset before any check can return early, so no setting reaches the next case in this
    // process.
    unsetenv("KELVANE_CHARSET");
    unsetenv("KELVANE_TERM");
    if (!c.ok) {
        // The refusal must quote the variable with its value. The null test comes first because
        // UnknownTerm has no charset and std::string cannot be made from null. Another refused
        // value needs its own expected text here.
        EXPECT_NE(why.find(c.charset && std::string(c.charset) == "latin1" ? "KELVANE_CHARSET=latin1"
                                                                           : "KELVANE_TERM=vt52"),
                  std::string::npos) << why;
        return;
    }
    EXPECT_EQ(cs, c.cs);
    EXPECT_EQ(ct, c.ct);
}

// Unset and Empty are separate rows because getenv tells them apart, yet both must give the
// defaults.
INSTANTIATE_TEST_SUITE_P(Cases, FromEnv, ::testing::Values(
    EnvCase{"Unset", nullptr, nullptr, true, CP, BBS},
    EnvCase{"Empty", "", "", true, CP, BBS},
    EnvCase{"Utf8Xterm", "utf-8", "xterm", true, U8, XT},
    EnvCase{"AnyCase", "UTF-8", "XTerm", true, U8, XT},
    EnvCase{"Defaults", "cp437", "ansi-bbs", true, CP, BBS},
    EnvCase{"Auto", "utf-8", "Auto", true, U8, AUTO},
    EnvCase{"CharsetAuto", "AUTO", "auto", true, Charset::detect, AUTO},
    EnvCase{"UnknownCharset", "latin1", nullptr, false, CP, BBS},
    EnvCase{"UnknownTerm", nullptr, "vt52", false, CP, BBS}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
