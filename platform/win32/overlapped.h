// Reads and writes on a handle opened for overlapped I/O, without waiting:
// one read and one write in flight at a time, each with its own event.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace win32 {

class OverlappedIo {
public:
    // `zero_is_end`: a read done with no bytes is the far side closing (a
    // socket), not a time-out (a serial port). The handle stays the
    // caller's to close.
    OverlappedIo(HANDLE h, bool zero_is_end);
    ~OverlappedIo();
    OverlappedIo(const OverlappedIo&) = delete;
    OverlappedIo& operator=(const OverlappedIo&) = delete;

    int read(uint8_t* buf, size_t n);         // as Link::read
    int write(const uint8_t* buf, size_t n);  // as Link::write; n may be 0
    bool sending();
    int events(HANDLE* out, bool reading, bool writing);
    // The write in flight goes on for at most `ms`; the read is given up.
    void finish(int ms);

private:
    bool start_write();

    HANDLE h_;
    bool zero_is_end_;
    OVERLAPPED rov_ = {}, wov_ = {};
    uint8_t rbuf_[256];
    DWORD rgot_ = 0, rpos_ = 0;
    bool rpending_ = false, rgone_ = false;
    uint8_t wbuf_[1024];
    DWORD wlen_ = 0;
    bool wpending_ = false, wgone_ = false;
};

}  // namespace win32
