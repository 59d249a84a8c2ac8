// The device link: a serial device (real modem lines) or a pseudo-terminal
// (none: CTS on, carrier until the far side hangs up).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/linux/link.h"
#include "platform/linux/mono_clock.h"
#include "platform/linux/tty_line.h"
#include "platform/uart_regs.h"

namespace linux_host {
namespace {

constexpr int64_t MODEM_CACHE_MS = 5;  // the driver polls MSR for every byte

class DeviceLink : public Link {
public:
    DeviceLink(int fd, TtySavedPtr saved, bool modem_lines)
        : fd_(fd), saved_(std::move(saved)), modem_lines_(modem_lines)
    {
    }
    ~DeviceLink() override { close(fd_); }

    int fd() const override { return fd_; }
    ssize_t read(uint8_t* buf, size_t n) override { return ::read(fd_, buf, n); }
    ssize_t write(const uint8_t* buf, size_t n) override { return ::write(fd_, buf, n); }
    bool write_never_waits() const override { return true; }  // opened O_NONBLOCK

    void set_line(const model::LineParams& p) override
    {
        if (saved_)
            tty_set_line(fd_, LineFormat{static_cast<unsigned long>(p.bps), p.data_bits, p.stop_bits == 2,
                                         p.parity});
    }

    void set_modem(bool dtr, bool rts) override
    {
        if (!modem_lines_)
            return;
        int on = 0, off = 0;
        (dtr ? on : off) |= TIOCM_DTR;
        (rts ? on : off) |= TIOCM_RTS;
        if (on)
            ioctl(fd_, TIOCMBIS, &on);
        if (off)
            ioctl(fd_, TIOCMBIC, &off);
    }

    uint8_t modem_in() override
    {
        if (!modem_lines_)
            return UART_MSR_CTS | UART_MSR_DSR | UART_MSR_DCD;
        const int64_t now = mono_ms();
        if (cache_ms_ < 0 || now - cache_ms_ >= MODEM_CACHE_MS) {
            int bits = 0;
            ioctl(fd_, TIOCMGET, &bits);
            cache_ = link_modem_status(bits);
            cache_ms_ = now;
        }
        return cache_;
    }

    bool has_modem_lines() const override { return modem_lines_; }

    size_t queued() override
    {
        int n = 0;
        return saved_ && ioctl(fd_, TIOCOUTQ, &n) == 0 && n > 0 ? size_t(n) : 0;
    }

    void give_back() override
    {
        if (saved_)
            tty_give_back(fd_, *saved_);
    }

private:
    int fd_;
    TtySavedPtr saved_;  // null: not a terminal
    bool modem_lines_;   // TIOCMGET works: a real serial device
    uint8_t cache_ = 0;
    int64_t cache_ms_ = -1;
};

// Only these carry a caller; anything else (a regular file, above all)
// is never read or written.
const char* not_a_line(mode_t mode)
{
    if (S_ISCHR(mode) || S_ISSOCK(mode))
        return nullptr;
    return S_ISREG(mode)    ? "not a serial device but a regular file"
           : S_ISFIFO(mode) ? "not a serial device but a FIFO"
                            : "not a serial device";
}

// Whether the kernel's terminal drivers serve this device number, told
// without opening it: opening some devices acts (a watchdog starts, a
// tape rewinds). -1 where the drivers' list cannot be read. `serial`:
// the driver is a serial port's (ttyS, ttyUSB, ttyACM), not a
// pseudo-terminal's or the console's.
int tty_driver_serves(dev_t rdev, bool* serial = nullptr)
{
    FILE* f = fopen("/proc/tty/drivers", "re");
    if (!f)
        return -1;
    int served = 0;
    char line[256];
    while (!served && fgets(line, sizeof line, f)) {
        char name[64], node[128], minors[64], type[64] = "";
        unsigned major;
        if (sscanf(line, "%63s %127s %u %63s %63s", name, node, &major, minors, type) < 4 || major != ::major(rdev))
            continue;
        unsigned first, last;
        const int n = sscanf(minors, "%u-%u", &first, &last);
        if (n == 1)
            last = first;
        served = n >= 1 && ::minor(rdev) >= first && ::minor(rdev) <= last;
        if (served && serial)
            *serial = strcmp(type, "serial") == 0;
    }
    fclose(f);
    return served;
}

// Only a serial port's device is the dialout group's to give: a
// pseudo-terminal or a file belongs to whoever made it.
bool serial_port(const std::string& path)
{
    struct stat st;
    bool serial = false;
    return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && tty_driver_serves(st.st_rdev, &serial) == 1 &&
           serial;
}

void refuse(LinkRefusal* why, const char* reason, bool permission, const std::string& var, bool named)
{
    std::string hint = permission ? "add this user to the dialout group" : "";
    if (!named)
        hint += (hint.empty() ? "set " : ", or set ") + var + " to name another";
    why->reason = hint.empty() ? reason : std::string(reason) + " (" + hint + ")";
}

}  // namespace

uint8_t link_modem_status(int bits)
{
    return uint8_t(((bits & TIOCM_CTS) ? UART_MSR_CTS : 0) | ((bits & TIOCM_DSR) ? UART_MSR_DSR : 0) |
                   ((bits & TIOCM_RNG) ? UART_MSR_RI : 0) | ((bits & TIOCM_CD) ? UART_MSR_DCD : 0));
}

std::unique_ptr<Link> link_open_device(const std::string& path, const std::string& var, bool named,
                                       LinkRefusal* why)
{
    constexpr char OTHER_DEVICE[] = "not a serial device but another kind of device";
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && tty_driver_serves(st.st_rdev) == 0) {
        refuse(why, OTHER_DEVICE, false, var, named);
        return nullptr;
    }
    // O_NOCTTY: the caller's hang-up is carrier loss for the driver, not a
    // signal to the door. O_NONBLOCK: a modem without carrier must not hold
    // the open. Never O_TRUNC: a wrong name must not cost a file.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        refuse(why, strerror(err), (err == EACCES || err == EPERM) && serial_port(path), var, named);
        return nullptr;
    }
    const char* reason = fstat(fd, &st) != 0 ? strerror(errno) : not_a_line(st.st_mode);
    if (!reason && S_ISCHR(st.st_mode) && !isatty(fd))
        reason = OTHER_DEVICE;
    if (reason) {
        close(fd);
        refuse(why, reason, false, var, named);
        return nullptr;
    }
    TtySavedPtr saved = tty_take_over(fd);
    int bits;
    const bool modem_lines = saved && ioctl(fd, TIOCMGET, &bits) == 0;
    return std::make_unique<DeviceLink>(fd, std::move(saved), modem_lines);
}

}  // namespace linux_host
