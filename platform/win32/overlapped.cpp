/*
 * Runs one read and one write in the background on the same handle and lets the caller poll them.
 * Both read and write first collect an operation that has finished and then start the next, giving
 * 0 while theirs is in flight and -1 once that direction has ended or failed. The system uses the
 * buffers while an operation is pending, so finish must settle both before the object goes.
 */
#include "platform/win32/overlapped.h"

#include <cstring>

namespace win32 {

OverlappedIo::OverlappedIo(HANDLE h, bool zero_is_end) : h_(h), zero_is_end_(zero_is_end)
{
    // Manual reset, so that a completion stays signalled until the next operation on the event
    // clears it.
    rov_.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    wov_.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

OverlappedIo::~OverlappedIo()
{
    finish(0);
    CloseHandle(rov_.hEvent);
    CloseHandle(wov_.hEvent);
}

int OverlappedIo::read(uint8_t* buf, size_t n)
{
    for (;;) {
        if (rpos_ < rgot_) {
            const size_t k = n < rgot_ - rpos_ ? n : rgot_ - rpos_;
            memcpy(buf, rbuf_ + rpos_, k);
            rpos_ += DWORD(k);
            return int(k);
        }
        if (rgone_)
            return -1;
        if (rpending_) {
            DWORD got;
            if (!GetOverlappedResult(h_, &rov_, &got, FALSE)) {
                if (GetLastError() == ERROR_IO_INCOMPLETE)
                    return 0;
                rgone_ = true;  // reset, aborted, the port gone
                continue;
            }
            rpending_ = false;
            rgot_ = got;
            rpos_ = 0;
            if (got == 0 && zero_is_end_)
                rgone_ = true;
            continue;
        }
        // Done even at once, the result comes the same way.
        if (ReadFile(h_, rbuf_, sizeof rbuf_, nullptr, &rov_) || GetLastError() == ERROR_IO_PENDING)
            rpending_ = true;
        else
            rgone_ = true;
    }
}

bool OverlappedIo::start_write()
{
    if (WriteFile(h_, wbuf_, wlen_, nullptr, &wov_) || GetLastError() == ERROR_IO_PENDING) {
        wpending_ = true;
        return true;
    }
    wgone_ = true;
    return false;
}

int OverlappedIo::write(const uint8_t* buf, size_t n)
{
    if (wgone_)
        return -1;
    if (wpending_) {
        DWORD put;
        if (!GetOverlappedResult(h_, &wov_, &put, FALSE)) {
            if (GetLastError() == ERROR_IO_INCOMPLETE)
                return 0;
            wgone_ = true;
            return -1;
        }
        wpending_ = false;
        // With 1000 bytes held and 600 put, the last 400 move to the front and are started again;
        // the 0 tells the caller that none of its new bytes were taken.
        if (put < wlen_) {  // the rest goes again before anything new
            memmove(wbuf_, wbuf_ + put, wlen_ - put);
            wlen_ -= put;
            return start_write() ? 0 : -1;
        }
    }
    if (n == 0)
        return 0;
    // The count returned is what was copied here, not what has reached the line: 3000 bytes
    // offered give 1024, and the caller must offer the rest again.
    wlen_ = DWORD(n < sizeof wbuf_ ? n : sizeof wbuf_);
    memcpy(wbuf_, buf, wlen_);
    return start_write() ? int(wlen_) : -1;
}

bool OverlappedIo::sending()
{
    write(nullptr, 0);  // collects a write that is done
    return wpending_;
}

int OverlappedIo::events(HANDLE* out, bool reading, bool writing)
{
    int n = 0;
    if (reading && rpending_)
        out[n++] = rov_.hEvent;
    if (writing && wpending_)
        out[n++] = wov_.hEvent;
    return n;
}

void OverlappedIo::finish(int ms)
{
    DWORD n;
    // A write not done within ms is cancelled, but cancelling only asks, so the blocking call
    // below still has to run.
    if (wpending_ && WaitForSingleObject(wov_.hEvent, DWORD(ms)) != WAIT_OBJECT_0)
        CancelIoEx(h_, &wov_);
    if (wpending_)
        GetOverlappedResult(h_, &wov_, &n, TRUE);  // the buffer is free once this returns
    if (rpending_) {
        CancelIoEx(h_, &rov_);
        GetOverlappedResult(h_, &rov_, &n, TRUE);
    }
    wpending_ = rpending_ = false;
}

}  // namespace win32
