// A 16550 UART and the two 8259 controllers on the host.
//
// Sections, in this order; keep it:
//   1. the model's state
//   2. the link: opening the device, termios, modem lines
//   3. the link thread: reception, interrupts, transmission
//   4. register reads and writes
//   5. the seam: port_in, port_out, port_link_open
//
// Lock order: interrupt_lock (cpu_disable) before a link's mutex; the link
// thread never holds its mutex while it takes interrupt_lock.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "platform/cpu.h"
#include "platform/host/signals.h"
#include "platform/host/uart.h"
#include "platform/host/wake.h"
#include "platform/ports.h"

namespace host {
namespace {

// ---- 1. the model's state -------------------------------------------------

constexpr uint16_t bases[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr size_t RX_FIFO = 16;      // as a 16550's receive FIFO
constexpr size_t TX_QUEUE = 4096;   // the transmitter takes this much before THRE clears
constexpr size_t TX_BATCH = 256;    // handed to the link thread in runs of this
constexpr int TX_LINGER_MS = 2;     // or after this long, however few

struct Link {
    std::mutex mu;
    int com = 0;
    std::atomic<bool> tried{false};
    int fd = -1;
    int event = -1;  // wakes the link thread
    bool tty = false;
    bool modem_lines = false;  // TIOCMGET works: a real serial device
    std::atomic<bool> hung_up{false};  // set by the thread, also while it transmits unlocked
    bool stop = false;
    bool stalled = false;  // the handler took nothing: wait for a register change
    bool thread_idle_tx = true;  // the thread waits for a batch or a flush
    bool flush = false;          // send what is queued, batch or not
    termios saved = {};
    bool have_saved = false;
    std::string device, var;
    std::deque<uint8_t> rx;
    // The transmitter: the driver fills it, the link thread empties it into
    // the device without taking the mutex (one producer, one consumer).
    uint8_t tx[TX_QUEUE];
    std::atomic<size_t> tx_head{0}, tx_tail{0};
    size_t tx_used() const { return tx_head.load(std::memory_order_acquire) - tx_tail.load(std::memory_order_acquire); }
    uint8_t ier = 0, lcr = 0, mcr = 0, fcr = 0, scr = 0, dll = 0x0C, dlm = 0;
    int msr_cache = -1;
    int64_t msr_cache_ms = 0;
    std::thread thread;
};

Link links[4];
std::mutex irq_mutex;
std::atomic<uint8_t> pic_mask[2] = {0xB8, 0xFF};
std::atomic<int> irq_line{4};  // no jumpers here: the line the driver unmasks
std::atomic<bool> wants_ticks{false};

int64_t mono_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void poke(Link& l)
{
    const uint64_t one = 1;
    if (l.event >= 0 && write(l.event, &one, sizeof one) < 0) {
        // counter full: the thread is awake anyway
    }
}

// ---- 2. the link -------------------------------------------------------------

speed_t speed_constant(long bps)
{
    static const struct {
        long bps;
        speed_t c;
    } table[] = {{50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},
                 {200, B200},     {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},
                 {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
                 {57600, B57600}, {115200, B115200}};
    speed_t best = B115200;
    long best_diff = -1;
    for (const auto& e : table) {
        const long d = labs(e.bps - bps);
        if (best_diff < 0 || d < best_diff) {
            best = e.c;
            best_diff = d;
        }
    }
    return best;
}

// Speed from the divisor latch (0 keeps the speed) and format from LCR.
void apply_line(Link& l)
{
    if (!l.tty)
        return;
    termios t;
    if (tcgetattr(l.fd, &t) != 0)
        return;
    const unsigned divisor = unsigned(l.dll | (l.dlm << 8));
    if (divisor) {
        cfsetispeed(&t, speed_constant(115200L / long(divisor)));
        cfsetospeed(&t, speed_constant(115200L / long(divisor)));
    }
    static const tcflag_t sizes[4] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | PARENB | PARODD);
    t.c_cflag |= sizes[l.lcr & 3];
    if (l.lcr & 0x04)
        t.c_cflag |= CSTOPB;
    if (l.lcr & 0x08) {
        t.c_cflag |= PARENB;
        if (!(l.lcr & 0x10))
            t.c_cflag |= PARODD;
    }
    tcsetattr(l.fd, TCSANOW, &t);
}

void apply_mcr(Link& l)
{
    if (!l.modem_lines)
        return;
    int on = 0, off = 0;
    ((l.mcr & 0x01) ? on : off) |= TIOCM_DTR;
    ((l.mcr & 0x02) ? on : off) |= TIOCM_RTS;
    if (on)
        ioctl(l.fd, TIOCMBIS, &on);
    if (off)
        ioctl(l.fd, TIOCMBIC, &off);
}

uint8_t read_msr(Link& l)
{
    if (l.fd < 0)
        return 0xFF;
    if (!l.modem_lines)  // a pseudo-terminal: CTS on, DCD until the far side hangs up
        return uint8_t(0x30 | (l.hung_up ? 0 : 0x80));
    const int64_t now = mono_ms();
    if (l.msr_cache < 0 || now - l.msr_cache_ms >= 5) {
        int bits = 0;
        ioctl(l.fd, TIOCMGET, &bits);
        l.msr_cache = ((bits & TIOCM_CTS) ? 0x10 : 0) | ((bits & TIOCM_DSR) ? 0x20 : 0) |
                      ((bits & TIOCM_RNG) ? 0x40 : 0) | ((bits & TIOCM_CD) && !l.hung_up ? 0x80 : 0);
        l.msr_cache_ms = now;
    }
    return uint8_t(l.msr_cache);
}

void thread_main(Link* l);
void close_links();

// The caller holds l.mu; `tried` is set last, once the link is whole.
void open_link(Link& l, int com)
{
    l.com = com;
    l.var = "KELVANE_COM" + std::to_string(com);
    const char* env = getenv(l.var.c_str());
    l.device = env && *env ? env : "/dev/ttyS" + std::to_string(com - 1);
    // O_NOCTTY: the caller's hang-up is carrier loss for the driver, not a
    // signal to the door. O_NONBLOCK: a modem without carrier must not hold
    // the open.
    const int fd = open(l.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        l.tried.store(true, std::memory_order_release);
        return;
    }
    l.tty = isatty(fd);
    if (l.tty) {
        l.have_saved = tcgetattr(fd, &l.saved) == 0;
        termios t = l.saved;
        cfmakeraw(&t);  // the driver sees every byte, XON and XOFF included
        t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
        t.c_cflag &= ~tcflag_t(CRTSCTS | HUPCL);  // closing must not drop DTR
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &t);
        int bits;
        l.modem_lines = ioctl(fd, TIOCMGET, &bits) == 0;
    }
    l.fd = fd;
    l.event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    l.tried.store(true, std::memory_order_release);
    static bool registered = false;
    if (!registered) {
        registered = true;
        atexit(close_links);
    }
    wake_fd();
    l.thread = std::thread(thread_main, &l);
}

Link* link_for(uint16_t addr, unsigned* reg)
{
    for (int i = 0; i < 4; i++) {
        if (addr >= bases[i] && addr < bases[i] + 8) {
            *reg = addr - bases[i];
            Link& l = links[i];
            if (!l.tried.load(std::memory_order_acquire)) {
                std::lock_guard<std::mutex> g(l.mu);
                if (!l.tried)
                    open_link(l, i + 1);
            }
            return &l;
        }
    }
    return nullptr;
}

// ---- 3. the link thread ---------------------------------------------------------

bool line_unmasked(int line)
{
    if (line < 8)
        return !(pic_mask[0] & (1 << line));
    return !(pic_mask[0] & 0x04) && !(pic_mask[1] & (1 << (line - 8)));
}

bool interrupt_due(const Link& l)
{
    return !l.rx.empty() && !l.stalled && (l.ier & 1) && (l.mcr & 0x08) && line_unmasked(irq_line);
}

// Runs the handler as the interrupt would: with "interrupts disabled".
void raise_interrupt(Link& l, std::unique_lock<std::mutex>& g)
{
    const int line = irq_line;
    const isr_fn handler = cpu_get_vector(uint8_t(line < 8 ? 8 + line : 0x70 + line - 8));
    const size_t before = l.rx.size();
    g.unlock();
    if (handler)
        run_handler(handler);
    g.lock();
    if (!handler || l.rx.size() == before)
        l.stalled = true;  // nothing taken: wait for the driver to change something
    wake_up();
}

// The line is gone: what was queued goes with it, so that THRE comes back
// and no byte waits for a taker who has left. Only the link thread calls
// this: it is the queue's consumer.
void hang_up(Link& l)
{
    l.tx_tail.store(l.tx_head.load());
    l.hung_up = true;
    wake_up();
}

void receive(Link& l)
{
    uint8_t buf[RX_FIFO];
    const ssize_t n = read(l.fd, buf, RX_FIFO - l.rx.size());
    if (n > 0) {
        l.rx.insert(l.rx.end(), buf, buf + n);
        l.stalled = false;
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        hang_up(l);  // EIO: the far side of a pseudo-terminal closed
    }
}

// Runs without the link's mutex: the driver goes on filling the queue.
void transmit(Link& l)
{
    const size_t tail = l.tx_tail.load(std::memory_order_relaxed);
    const size_t used = l.tx_head.load(std::memory_order_acquire) - tail;
    const size_t start = tail % TX_QUEUE;
    const size_t n = std::min(used, TX_QUEUE - start);  // the contiguous part
    const ssize_t w = write(l.fd, l.tx + start, n);
    if (w > 0) {
        l.tx_tail.store(tail + size_t(w), std::memory_order_release);
        if (used == TX_QUEUE)
            wake_up();  // THRE is back
    } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        hang_up(l);
    }
}

void thread_main(Link* lp)
{
    Link& l = *lp;
    std::unique_lock<std::mutex> g(l.mu);
    while (!l.stop) {
        if (interrupt_due(l)) {
            raise_interrupt(l, g);
            continue;
        }
        pollfd fds[2] = {{l.event, POLLIN, 0}, {l.fd, 0, 0}};
        if (!l.hung_up) {
            if (l.rx.size() < RX_FIFO)
                fds[1].events |= POLLIN;
            // Writes go out in batches: one system call per byte would
            // cost more than the byte.
            const size_t used = l.tx_used();
            if (used == 0)
                l.flush = false;
            if (used >= TX_BATCH || (used && l.flush))
                fds[1].events |= POLLOUT;
        }
        l.thread_idle_tx = !(fds[1].events & POLLOUT);
        // A short batch still goes out on its own, as a UART's would.
        const int timeout = l.thread_idle_tx && l.tx_used() && !l.hung_up ? TX_LINGER_MS : -1;
        g.unlock();
        const int ready = poll(fds, l.hung_up ? 1 : 2, timeout);
        g.lock();
        if (ready == 0)
            l.flush = true;
        if (fds[0].revents & POLLIN) {
            uint64_t v;
            if (read(l.event, &v, sizeof v) < 0) {
            }
        }
        if (l.hung_up)
            continue;
        if (fds[1].revents & POLLIN)
            receive(l);
        else if (fds[1].revents & (POLLHUP | POLLERR))
            hang_up(l);
        if ((fds[1].revents & POLLOUT) && l.tx_used()) {
            g.unlock();
            transmit(l);
            g.lock();
        }
    }
}

// At exit: what the driver sent last (the colour reset) still reaches the
// caller within the door's ending (two seconds), or is dropped; the line is
// left as found, DTR up.
void close_links()
{
    const int64_t left = ending_left_ms();
    const int64_t deadline = mono_ms() + (left >= 0 ? left : 2000);
    for (Link& l : links) {
        if (l.fd < 0)
            continue;
        {
            std::lock_guard<std::mutex> g(l.mu);
            l.stop = true;
            poke(l);
        }
        l.thread.join();
        while (l.tx_used() && !l.hung_up && mono_ms() < deadline) {
            pollfd p = {l.fd, POLLOUT, 0};
            if (poll(&p, 1, 100) > 0)
                transmit(l);
        }
        // The device's own buffer too, but not a caller who takes nothing:
        // TCSADRAIN would wait for it without a limit.
        int queued = 0;
        while (l.tty && !l.hung_up && ioctl(l.fd, TIOCOUTQ, &queued) == 0 && queued > 0 && mono_ms() < deadline)
            usleep(10000);
        if (l.tty && l.have_saved) {
            termios t = l.saved;
            t.c_cflag &= ~tcflag_t(HUPCL);
            tcsetattr(l.fd, TCSANOW, &t);
        }
    }
}

// ---- 4. register reads and writes -------------------------------------------------

bool dlab(const Link& l) { return l.lcr & 0x80; }

uint8_t reg_read(Link& l, unsigned reg)
{
    if (l.fd < 0)
        return 0xFF;  // no UART answers
    switch (reg) {
    case 0:
        if (dlab(l))
            return l.dll;
        if (l.rx.empty())
            return 0;
        {
            const uint8_t b = l.rx.front();
            l.rx.pop_front();
            if (l.rx.size() == RX_FIFO - 1)
                poke(l);  // room again: the thread may read on
            return b;
        }
    case 1:
        return dlab(l) ? l.dlm : l.ier;
    case 2:
        return uint8_t(((l.fcr & 1) ? 0xC0 : 0) | ((l.ier & 1) && !l.rx.empty() ? 0x04 : 0x01));
    case 3:
        return l.lcr;
    case 4:
        return l.mcr;
    case 5: {
        const size_t used = l.tx_used();
        const bool thre = used < TX_QUEUE;
        wants_ticks = !thre;
        return uint8_t((l.rx.empty() ? 0 : 0x01) | (thre ? 0x20 : 0) | (used == 0 ? 0x40 : 0));
    }
    case 6: {
        const uint8_t msr = read_msr(l);
        wants_ticks = !(msr & 0x10);
        return msr;
    }
    default:
        return l.scr;
    }
}

void reg_write(Link& l, unsigned reg, uint8_t v)
{
    if (l.fd < 0)
        return;
    const uint8_t ier = l.ier, mcr = l.mcr;
    switch (reg) {
    case 0:
        if (dlab(l)) {
            l.dll = v;
        } else if (!l.hung_up && l.tx_used() < TX_QUEUE) {
            const size_t used = l.tx_used();
            const size_t head = l.tx_head.load(std::memory_order_relaxed);
            l.tx[head % TX_QUEUE] = v;
            l.tx_head.store(head + 1, std::memory_order_release);
            wants_ticks = false;
            // The thread hears of a batch's first byte (it then sends within
            // TX_LINGER_MS) and of a full batch (it sends at once).
            if (l.thread_idle_tx && used + 1 >= TX_BATCH) {
                l.thread_idle_tx = false;
                poke(l);
            } else if (l.thread_idle_tx && used == 0) {
                poke(l);
            }
        }
        break;
    case 1:
        if (dlab(l))
            l.dlm = v;
        else
            l.ier = v & 0x0F;
        break;
    case 2:
        l.fcr = v;
        break;
    case 3: {
        const bool leaving_dlab = dlab(l) && !(v & 0x80);
        const bool format_change = (v & 0x3F) != (l.lcr & 0x3F);
        l.lcr = v;
        if (leaving_dlab || format_change)
            apply_line(l);
        break;
    }
    case 4:
        l.mcr = v & 0x1F;
        apply_mcr(l);
        break;
    case 7:
        l.scr = v;
        break;
    default:
        break;
    }
    if (l.ier != ier || l.mcr != mcr) {
        l.stalled = false;
        poke(l);  // the interrupt may be deliverable now
    }
}

}  // namespace

std::mutex& interrupt_lock() { return irq_mutex; }

bool uart_wants_ticks() { return wants_ticks; }

void uart_flush()
{
    for (Link& l : links) {
        if (l.fd < 0)
            continue;
        std::lock_guard<std::mutex> g(l.mu);
        if (l.tx_used() && !l.flush) {
            l.flush = true;
            l.thread_idle_tx = false;
            poke(l);
        }
    }
}

}  // namespace host

using namespace host;

// ---- 5. the seam ------------------------------------------------------------

uint8_t port_in(uint16_t addr)
{
    unsigned reg;
    if (Link* l = link_for(addr, &reg)) {
        std::lock_guard<std::mutex> g(l->mu);
        return reg_read(*l, reg);
    }
    switch (addr) {
    case 0x21:
        return pic_mask[0];
    case 0xA1:
        return pic_mask[1];
    default:
        return 0xFF;  // nothing there, the CGA's ports included: this is a VGA
    }
}

// A newly unmasked line (not the cascade) is the one the UART interrupts on.
static void set_mask(int pic, uint8_t v)
{
    const uint8_t opened = uint8_t(pic_mask[pic] & ~v);
    pic_mask[pic] = v;
    for (int b = 0; b < 8; b++)
        if ((opened & (1 << b)) && !(pic == 0 && b == 2))
            irq_line = pic * 8 + b;
    for (Link& l : links) {
        if (l.fd < 0)
            continue;
        std::lock_guard<std::mutex> g(l.mu);
        l.stalled = false;
        poke(l);
    }
}

void port_out(uint16_t addr, uint8_t value)
{
    unsigned reg;
    if (Link* l = link_for(addr, &reg)) {
        std::lock_guard<std::mutex> g(l->mu);
        reg_write(*l, reg, value);
        return;
    }
    if (addr == 0x21)
        set_mask(0, value);
    else if (addr == 0xA1)
        set_mask(1, value);
}

int port_link_open(int com, char* device, size_t device_size, char* var, size_t var_size)
{
    if (com < 1 || com > 4)
        return 0;
    unsigned reg;
    Link* l = link_for(bases[com - 1], &reg);
    std::lock_guard<std::mutex> g(l->mu);
    snprintf(device, device_size, "%s", l->device.c_str());
    snprintf(var, var_size, "%s", l->var.c_str());
    return l->fd >= 0 ? 1 : 0;
}
