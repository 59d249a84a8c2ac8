// The door's console through the Win32 console API: console text. The
// door speaks CP437 ("\xfe" is its bullet): a console is given the glyphs,
// anything else (a pipe, a file) UTF-8, as on Linux; a typed line comes
// back the same way. Text goes straight out before and after the
// take-over and is kept back while the screen is taken over.
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/common/cp437.h"
#include "platform/real_hosts/console_line.h"
#include "platform/win32/console.h"
#include "platform/win32/console_state.h"
#include "platform/win32/wake.h"

namespace win32 {
namespace {

std::string kept_back;  // console text written while the screen was taken over

void emit(const char* text, size_t len)
{
    const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode, n;
    if (GetConsoleMode(h, &mode)) {
        std::wstring w;
        for (size_t i = 0; i < len; i++) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            w += wchar_t(c < 0x80 ? c : cp437_unicode[c]);
        }
        WriteConsoleW(h, w.data(), DWORD(w.size()), &n, nullptr);
        return;
    }
    const std::string utf8 = cp437_text_utf8(text, len);
    WriteFile(h, utf8.data(), DWORD(utf8.size()), &n, nullptr);  // no console to tell when it fails
}

// Typed with the console's own line editing; Ctrl-Z at the start of a
// line is the end of input, as the C runtime takes it.
bool console_line(HANDLE h, std::string* line)
{
    for (;;) {
        wchar_t w[256];
        DWORD n;
        if (!ReadConsoleW(h, w, 256, &n, nullptr) || n == 0) {
            check_quit();  // Ctrl-C ends the read
            return !line->empty();
        }
        for (DWORD i = 0; i < n; i++) {
            if (w[i] == L'\n')
                return !(line->size() && (*line)[0] == 0x1A);
            *line += char(cp437_from_unicode(w[i]));
        }
    }
}

}  // namespace

void con_write(const char* text, unsigned long len)
{
    if (con_state == Con::Active) {
        kept_back.append(text, len);
        return;
    }
    emit(text, len);
}

void con_text_release()
{
    if (kept_back.empty())
        return;
    emit(kept_back.data(), kept_back.size());
    kept_back.clear();
}

bool con_read_line(char* buf, unsigned long size)
{
    const HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    if (GetConsoleMode(h, &mode)) {
        std::string line;
        if (!console_line(h, &line))
            return false;
        real_hosts::console_line_keep(std::move(line), buf, size);
        return true;
    }
    // From a pipe or a file: UTF-8, as on Linux.
    std::string bytes;
    int c;
    while ((c = getchar()) != EOF && c != '\n')
        bytes += char(c);
    if (c == EOF && bytes.empty())
        return false;
    real_hosts::console_line_utf8(bytes, buf, size);
    return true;
}

}  // namespace win32
