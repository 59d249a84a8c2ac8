/*
 * Lets a re-run child use the temporary directories its parent already made. The parent notes each
 * path under the current test; the child reads the list from the scratch directory and hands the
 * paths out in the same order. The environment variable decides the role: an empty scratch() means
 * parent.
 */
#include "tests/win32/child_dirs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/child.h"

namespace child_dirs {
namespace {
struct Made {
    std::string test;
    std::vector<std::string> dirs;
};

Made& made_now()
{
    static Made m;
    // A change of test name drops the previous test's paths, so a child is told only of its own
    // test's.
    if (m.test != current_test())
        m = Made{current_test(), {}};
    return m;
}

// What the child is to take over, in order.
struct Given {
    std::vector<std::string> dirs;
    size_t taken = 0;
};

Given& given()
{
    static Given g = [] {
        Given g;
        if (!scratch().empty()) {
            std::ifstream in(scratch() + "/dirs", std::ios::binary);
            std::string d;
            while (get(in, &d))
                g.dirs.push_back(d);
        }
        return g;
    }();
    return g;
}
}  // namespace

std::string current_test()
{
    const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
    return t ? std::string(t->test_suite_name()) + "." + t->name() : "";
}

const std::string& scratch()
{
    static const std::string s = [] {
        const char* v = getenv(VAR);
        std::string dir;
        if (v) {
            std::istringstream in(v);
            size_t call;
            in >> call >> std::ws;
            // The call number is read just to get past it; getline takes the rest, so a path with
            // spaces stays whole.
            std::getline(in, dir);
        }
        return dir;
    }();
    return s;
}

const std::vector<std::string>& made() { return made_now().dirs; }

// "a b" is stored as "3 a b": with the length known, spaces and newlines in the text need no
// escaping.
void put(std::ostream& o, const std::string& s) { o << s.size() << ' ' << s; }

bool get(std::istream& in, std::string* s)
{
    size_t n;
    if (!(in >> n) || in.get() != ' ')
        return false;
    s->resize(n);
    return bool(in.read(s->data(), std::streamsize(n)));
}
}  // namespace child_dirs

std::string child_temp_dir()
{
    child_dirs::Given& g = child_dirs::given();
    // Each call takes the next path; once the list is used up, and in the parent, the result is
    // empty.
    return g.taken < g.dirs.size() ? g.dirs[g.taken++] : "";
}

void child_temp_dir_made(const std::string& path)
{
    if (child_dirs::scratch().empty())
        child_dirs::made_now().dirs.push_back(path);
}
