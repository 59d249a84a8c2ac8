// The driver over the Windows host's COM-port binding, with a caller on a
// loopback socket: this program is both the door and the caller. A port
// binds once per process, so each case runs in a process of its own. (The
// hold itself, the same on both hosts, is tests/contract's.)
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "serial/com.h"
#include "tests/win32/com1_socket.h"

namespace {

std::string payload(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = char('a' + i * 7 % 26);  // never XON, XOFF or a telnet byte
    return s;
}

// The door sends as fast as the line takes it, its queue full; the caller
// stops reading and sends XOFF. What comes after the XOFF, beyond what
// the system held for the caller already, is what the door sent before it
// had the XOFF and a write under way, never the rest of its queue (64 KB);
// after XON the rest comes whole. On a machine too busy to have the XOFF
// to the door soon, what it sent meanwhile could be as much: then the
// measure says nothing.
TEST(SerialSocket, LittleAfterXoff)
{
    in_own_process([] {
        constexpr size_t AT_MOST = 16 * 1024;
        constexpr double SOON_MS = 5;
        Com1Socket line;
        const std::string sent = payload(1024 * 1024);
        std::string got;
        size_t before_xoff = 0, after_xoff = 0, unread = 0, paused = 0;
        double reaction_ms = -1;
        std::thread caller([&] {
            got = line.take_until(96 * 1024, 20000);
            before_xoff = got.size();
            const auto t0 = std::chrono::steady_clock::now();
            line.type("\x13");
            unread = line.unread();
            while (com.xoff_received.load() != 1 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5))
                std::this_thread::yield();
            if (com.xoff_received.load() == 1)
                reaction_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            got += line.take(1000);  // what was on its way lands
            after_xoff = got.size() - before_xoff;
            got += line.take(500);
            paused = got.size() - before_xoff - after_xoff;
            line.type("\x11");
            got += line.take_until(sent.size() - got.size(), 30000);
        });
        for (unsigned char c : sent)
            com_putc(c);
        caller.join();
        ASSERT_GE(reaction_ms, 0) << "the door never had the XOFF";
        fprintf(stderr, "%zu bytes after XOFF, %zu of them already received; the door had it after %.1f ms\n",
                after_xoff, unread, reaction_ms);
        if (reaction_ms <= SOON_MS) {
            EXPECT_LE(after_xoff - std::min(unread, after_xoff), AT_MOST) << "bytes sent after XOFF";
        }
        EXPECT_EQ(paused, 0u) << "nothing more while the caller holds XOFF";
        EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size() << " bytes";
        com_close();
    });
}

}  // namespace
