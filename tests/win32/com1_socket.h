// COM1 on a loopback socket, for the tests of the Windows host's binding:
// the program is the door (the driver opens COM1 on the socket's one end,
// as KELVANE_COM1=socket:N names it) and the caller (the other end). A
// port binds once per process: in_own_process gives each case its own.
#pragma once
#include <winsock2.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

class Com1Socket {
public:
    // A fresh session whose caller still has time left, COM1 open at
    // 115200 bit/s.
    Com1Socket();
    ~Com1Socket();
    Com1Socket(const Com1Socket&) = delete;
    Com1Socket& operator=(const Com1Socket&) = delete;

    void type(const std::string& bytes);
    // What reaches the caller within `ms`; until `n` bytes have, at most
    // for `ms`.
    std::string take(unsigned ms);
    std::string take_until(size_t n, unsigned ms);
    // What has reached the caller's end and waits there to be taken.
    size_t unread();
    // The caller closes the connection.
    void hang_up();

private:
    SOCKET caller_ = INVALID_SOCKET;
};

// Runs `body` in a process of its own and expects it to come back
// without a failed expectation; the failures it had are shown.
template <class F>
void in_own_process(F body)
{
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray failures;
            {
                ::testing::ScopedFakeTestPartResultReporter to(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
                body();
            }
            for (int i = 0; i < failures.size(); i++) {
                const ::testing::TestPartResult& f = failures.GetTestPartResult(i);
                fprintf(stderr, "%s:%d: %s\n", f.file_name() ? f.file_name() : "?", f.line_number(), f.message());
            }
            fflush(nullptr);
            _exit(failures.size() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "")
        << "the process's expectations failed (above) or it ended early";
}
