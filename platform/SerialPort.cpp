/*
 * Drives a Linux terminal device through the Windows serial port calls, translating settings,
 * time-outs, line errors and modem lines. Open takes the device in non-blocking mode, so Read and
 * Write do their own waiting with ppoll against deadlines built from the stored time-outs. The
 * settings and time-outs sit behind settingsMutex_ and are copied out before any wait, so that
 * lock is never held while the line is slow. Calls that need the device fail with EBADF until Open
 * succeeds, and failures leave an errno value in lastError_. A time-out is not a failure: the call
 * returns true with a smaller count.
 */
#include "platform/SerialPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/AsciiCase.h"
#include "platform/WaitResult.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using End = std::optional<Clock::time_point>;

// "COMn" with n in 1..256 written without leading zeros; 0 otherwise.
unsigned ComNumber(const std::string& name) {
    // At most three digits can follow "COM", so the sum below stays under 1000 and cannot
    // overflow. "COM10" gives 10, while "COM01" and "COM257" give 0.
    if (name.size() < 4 || name.size() > 6) return 0;
    if (!EqualIgnoringAsciiCase(std::string_view(name).substr(0, 3), "COM")) return 0;
    if (name[3] == '0') return 0;
    unsigned n = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
        n = n * 10 + static_cast<unsigned>(name[i] - '0');
    }
    return n <= 256 ? n : 0;
}

// A total time-out of multiplier * count + constant, 0 meaning none.
std::uint32_t TotalTimeout(std::uint32_t multiplier, std::uint32_t constant, std::uint32_t count) {
    // Computed in 64 bits because the product can exceed 32. A multiplier of 2, a constant of 50
    // and 10 bytes give 70 ms. A huge total is capped just below kInfinite so that it stays a
    // finite wait.
    const std::uint64_t total = std::uint64_t{multiplier} * count + constant;
    return total == 0 ? kInfinite
                      : static_cast<std::uint32_t>(std::min<std::uint64_t>(total, kInfinite - 1));
}

// An empty End means no limit. Working with a fixed end point lets the loops below wait several
// times without stretching the total.
End EndAfter(std::uint32_t timeoutMs) {
    if (timeoutMs == kInfinite) return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

// An empty End counts as later than any set one, so the result is empty only when both are.
End Earlier(const End& a, const End& b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

// Waits until fd is ready for `events` or `end` passes, without spinning; the
// revents, 0 on time-out, -1 on failure (errno set).
int WaitReady(int fd, short events, const End& end) {
    for (;;) {
        pollfd p{fd, events, 0};
        timespec left{};
        if (end) {
            // The time left is worked out anew after each interrupting signal, so signals cannot
            // extend the wait. An end already past becomes 0, which makes ppoll check once and
            // return. 1.5 s left is split into 1 s and 500,000,000 ns.
            const auto ns = std::max<std::int64_t>(
                0,
                std::chrono::duration_cast<std::chrono::nanoseconds>(*end - Clock::now()).count());
            left = timespec{static_cast<time_t>(ns / 1'000'000'000),
                            static_cast<long>(ns % 1'000'000'000)};
        }
        const int r = ppoll(&p, 1, end ? &left : nullptr, nullptr);
        if (r > 0) return p.revents;
        if (r == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

}  // namespace

// A name starting with '/' is used as a device path unchanged. "COM3", with or without the "\\.\"
// prefix, takes the device named in the environment variable ORVANE_COM3 if that is set and not
// empty, else /dev/ttyS2, as ttyS numbers start at 0. Any other name gives an empty path, which
// Open reports as ENOENT.
std::string SerialDevicePath(const std::string& portName) {
    if (!portName.empty() && portName[0] == '/') return portName;
    std::string name = portName;
    if (name.rfind("\\\\.\\", 0) == 0) name.erase(0, 4);
    const unsigned n = ComNumber(name);
    if (n == 0) return {};
    const std::string variable = "ORVANE_COM" + std::to_string(n);
    if (const char* device = std::getenv(variable.c_str()); device != nullptr && *device != '\0') {
        return device;
    }
    return "/dev/ttyS" + std::to_string(n - 1);
}

SerialPort::~SerialPort() {
    if (fd_ >= 0) Close();
}

// Returns false so that callers can record the error and leave in one statement. Success does not
// reset lastError_, so it means something only after a call that failed.
bool SerialPort::Fail(int error) {
    lastError_ = error;
    return false;
}

bool SerialPort::Open(const std::string& portName) {
    if (fd_ >= 0) return Fail(EBUSY);
    const std::string path = SerialDevicePath(portName);
    if (path.empty()) return Fail(ENOENT);
    // O_NONBLOCK keeps the open from waiting for a carrier and later reads and writes from
    // blocking past their deadlines. O_NOCTTY stops the device from becoming the controlling
    // terminal of the process.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(errno);
    // Every failure from here on must go through this, or the descriptor leaks. The error is
    // passed by value, so the close cannot overwrite the errno being reported.
    auto refuse = [&](int error) {
        ::close(fd);
        return Fail(error);
    };
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return refuse(ENOTTY);
    // Not shared: the lock holds against every opener, TIOCEXCL also against
    // programs that do not lock (root passes it, so it cannot be the only guard).
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return refuse(EBUSY);
    ioctl(fd, TIOCEXCL);

    int lines = 0;
    // Pseudo-terminals have no modem lines and fail here. `lines` then stays 0, and the flag makes
    // the later line calls succeed without touching the device.
    hasModemLines_ = ioctl(fd, TIOCMGET, &lines) == 0;
    // A termios does not hold the present DTR and RTS levels, so they are put into the base state
    // first and the rest is filled in from the termios.
    CommState base;
    SetDtrControl(base, (lines & TIOCM_DTR) ? kLineControlEnable : kLineControlDisable);
    SetRtsControl(base, (lines & TIOCM_RTS) ? kLineControlEnable : kLineControlDisable);
    CommState found = CommStateFromTermios(tio, base);
    if (CommStateToTermios(found, tio) != 0) {
        found = CommState{};  // a line format no COM port has: start from the defaults
        CommStateToTermios(found, tio);
    }
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return refuse(errno);

    serial_icounter_struct counts{};
    // The driver's counters do not start at zero for this open. Taking them as the baseline keeps
    // old errors out of the first ClearErrors.
    if (ioctl(fd, TIOCGICOUNT, &counts) == 0) {
        lineCounts_ = {counts.overrun, counts.parity, counts.frame, counts.brk, counts.buf_overrun};
    }
    {
        std::lock_guard lock(settingsMutex_);
        state_ = found;
        timeouts_ = CommTimeouts{};
    }
    // Set last, so a failed Open leaves the port closed and it can be tried again.
    fd_ = fd;
    devicePath_ = path;
    return true;
}

bool SerialPort::Close() {
    if (fd_ < 0) return Fail(EBADF);
    ioctl(fd_, TIOCNXCL);
    const int r = ::close(fd_);
    // Cleared even if close reports an error, because Linux has released the descriptor by then
    // and a second close could hit an unrelated file. Closing also drops the flock taken in Open.
    fd_ = -1;
    devicePath_.clear();
    return r == 0 ? true : Fail(errno);
}

bool SerialPort::GetCommState(CommState& state) {
    if (fd_ < 0) return Fail(EBADF);
    std::lock_guard lock(settingsMutex_);
    state = state_;
    return true;
}

bool SerialPort::SetCommState(const CommState& state) {
    if (fd_ < 0) return Fail(EBADF);
    if (RtsControl(state) == kLineControlToggle) return Fail(EINVAL);  // not emulated
    termios tio{};
    // Starts from the device's present termios, which the conversion then changes. The stored
    // state is replaced only once the device has taken the new one, so a refused setting leaves
    // GetCommState answering as before.
    if (tcgetattr(fd_, &tio) != 0) return Fail(errno);
    if (const int error = CommStateToTermios(state, tio); error != 0) return Fail(error);
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) return Fail(errno);
    {
        std::lock_guard lock(settingsMutex_);
        state_ = state;
        // The caller's length field is not kept; GetCommState reports the real size.
        state_.length = sizeof(CommState);
    }
    return ApplyLineControls(state);
}

bool SerialPort::ApplyLineControls(const CommState& state) {
    // With hardware handshake the driver drives RTS; raising it is harmless.
    return SetModemLine(TIOCM_DTR, DtrControl(state) != kLineControlDisable) &&
           SetModemLine(TIOCM_RTS, RtsControl(state) != kLineControlDisable);
}

bool SerialPort::SetModemLine(int line, bool on) {
    if (!hasModemLines_) return true;
    // TIOCMBIS and TIOCMBIC change just the named bit, so setting DTR cannot disturb RTS.
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) != 0) return Fail(errno);
    return true;
}

bool SerialPort::GetTimeouts(CommTimeouts& timeouts) {
    if (fd_ < 0) return Fail(EBADF);
    std::lock_guard lock(settingsMutex_);
    timeouts = timeouts_;
    return true;
}

bool SerialPort::SetTimeouts(const CommTimeouts& timeouts) {
    if (fd_ < 0) return Fail(EBADF);
    std::lock_guard lock(settingsMutex_);
    // Read and Write copy the time-outs when they start, so a change here applies from the next
    // call and not to one already waiting.
    timeouts_ = timeouts;
    return true;
}

// Collects bytes until the buffer is full or a time-out ends the wait. With an interval of 20, a
// multiplier of 1, a constant of 100 and a count of 10, the total limit is 110 ms. If 4 bytes
// arrive and then nothing, the call returns true with 4 about 20 ms after the last of them.
// `transferred` is also valid on failure and counts what came before it.
bool SerialPort::Read(void* buffer, std::uint32_t count, std::uint32_t& transferred) {
    transferred = 0;
    if (fd_ < 0) return Fail(EBADF);
    if (count == 0) return true;
    CommTimeouts t;
    {
        std::lock_guard lock(settingsMutex_);
        t = timeouts_;
    }
    // Hands over what is already waiting, even if that is nothing.
    const bool returnAtOnce =
        t.readInterval == kMaxTimeout && t.readTotalMultiplier == 0 && t.readTotalConstant == 0;
    // Returns with the first bytes that come, waiting for them no longer than the constant. The
    // multiplier is only a marker here and must not enter the total.
    const bool waitForFirstByte =
        t.readInterval == kMaxTimeout && t.readTotalMultiplier == kMaxTimeout;
    // An interval of 0 means no limit between bytes. If the total is 0 as well, the read waits
    // until the buffer is full.
    const bool useInterval = t.readInterval != 0 && t.readInterval != kMaxTimeout;
    const End totalEnd = EndAfter(
        waitForFirstByte ? t.readTotalConstant
                         : TotalTimeout(t.readTotalMultiplier, t.readTotalConstant, count));
    End intervalEnd;
    auto* out = static_cast<unsigned char*>(buffer);
    bool hungUp = false;

    for (;;) {
        const ssize_t n = ::read(fd_, out + transferred, count - transferred);
        if (n > 0) {
            transferred += static_cast<std::uint32_t>(n);
            if (transferred == count || returnAtOnce || waitForFirstByte) return true;
            // The gap timer starts with the first byte received and restarts with each later
            // batch, so silence before any data is bounded by the total alone.
            if (useInterval) intervalEnd = EndAfter(t.readInterval);
            if (totalEnd && Clock::now() >= *totalEnd) return true;  // a slow, steady trickle
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return Fail(errno);
        // Nothing waiting (a raw terminal answers 0 or EAGAIN); after a hang-up
        // nothing will come.
        if (hungUp) return Fail(EIO);
        if (returnAtOnce) return true;
        const End end = Earlier(totalEnd, intervalEnd);
        // Checked after the read, so even an expired limit gets one attempt at data already
        // waiting.
        if (end && Clock::now() >= *end) return true;
        const int ready = WaitReady(fd_, POLLIN, end);
        if (ready < 0) return Fail(errno);
        // A hang-up does not end the read at once: the loop reads again to collect bytes that
        // arrived before it, and fails only when none are left.
        hungUp = (ready & (POLLHUP | POLLERR)) != 0;
    }
}

bool SerialPort::Write(const void* buffer, std::uint32_t count, std::uint32_t& transferred) {
    transferred = 0;
    if (fd_ < 0) return Fail(EBADF);
    if (count == 0) return true;
    CommTimeouts t;
    {
        std::lock_guard lock(settingsMutex_);
        t = timeouts_;
    }
    // One deadline covers both handing the bytes to the driver and sending them out on the line.
    const End end = EndAfter(TotalTimeout(t.writeTotalMultiplier, t.writeTotalConstant, count));
    const auto* in = static_cast<const unsigned char*>(buffer);
    while (transferred < count) {
        const ssize_t n = ::write(fd_, in + transferred, count - transferred);
        if (n > 0) {
            transferred += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return Fail(errno);
        // Leaves the loop without failing; WaitUntilSent then finds the deadline passed and
        // settles the count.
        if (end && Clock::now() >= *end) break;
        const int ready = WaitReady(fd_, POLLOUT, end);
        if (ready < 0) return Fail(errno);
        // If the device still reports room, the next write is tried and gives the precise error
        // itself.
        if ((ready & (POLLHUP | POLLERR)) && !(ready & POLLOUT)) return Fail(EIO);
    }
    return WaitUntilSent(end, transferred);
}

// Returns once the driver's output queue is empty, so a successful Write means the bytes have left
// the queue and not merely entered it.
bool SerialPort::WaitUntilSent(const End& end, std::uint32_t& transferred) {
    for (;;) {
        int queued = 0;
        // Devices that cannot tell (pseudo-terminals) have handed everything on.
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
        if (!end) {
            // With no deadline the kernel can do the waiting. The queue is checked again
            // afterwards, which also covers a drain cut short by a signal.
            if (tcdrain(fd_) != 0 && errno != EINTR) return Fail(errno);
            continue;
        }
        const auto now = Clock::now();
        if (now >= *end) {
            // As on Windows, what did not go out in time is dropped and not counted.
            tcflush(fd_, TCOFLUSH);
            // With 100 bytes accepted and 30 still queued, 70 are reported. The queue may also
            // hold bytes of an earlier write, so the subtraction is limited to keep the count from
            // wrapping below 0.
            transferred -= std::min<std::uint32_t>(transferred, static_cast<std::uint32_t>(queued));
            return true;
        }
        // Sleep about as long as the queue takes on the line (10 bits a byte).
        std::uint32_t baud = 9600;
        {
            std::lock_guard lock(settingsMutex_);
            // The floor of 50 keeps the division below from dividing by zero.
            baud = std::max<std::uint32_t>(state_.baudRate, 50);
        }
        // 960 bytes at 9600 baud give 1,000,000 microseconds, plus 1000 so that a nearly empty
        // queue does not cause a busy loop.
        const auto lineTime = std::chrono::microseconds(
            std::uint64_t{static_cast<std::uint32_t>(queued)} * 10'000'000 / baud + 1000);
        std::this_thread::sleep_until(std::min<Clock::time_point>(now + lineTime, *end));
    }
}

bool SerialPort::Purge(std::uint32_t flags) {
    if (fd_ < 0) return Fail(EBADF);
    // An unknown flag refuses the whole call before anything is flushed.
    if (flags & ~(kPurgeTxAbort | kPurgeRxAbort | kPurgeTxClear | kPurgeRxClear)) {
        return Fail(EINVAL);
    }
    const bool tx = flags & kPurgeTxClear;
    const bool rx = flags & kPurgeRxClear;
    if (!tx && !rx) return true;
    if (tcflush(fd_, tx && rx ? TCIOFLUSH : (tx ? TCOFLUSH : TCIFLUSH)) != 0) return Fail(errno);
    return true;
}

// Reports which kinds of error occurred since the last call, or since Open, by comparing the
// driver's running counters with the saved ones. Saving the new values means each error is
// reported once, even when `errors` is null.
bool SerialPort::ClearErrors(std::uint32_t* errors, CommQueues* queues) {
    if (fd_ < 0) return Fail(EBADF);
    std::uint32_t found = 0;
    serial_icounter_struct counts{};
    // Only UART drivers count line errors; others report none.
    if (ioctl(fd_, TIOCGICOUNT, &counts) == 0) {
        if (counts.overrun != lineCounts_.overrun) found |= kCommErrorOverrun;
        if (counts.buf_overrun != lineCounts_.bufOverrun) found |= kCommErrorRxOver;
        if (counts.parity != lineCounts_.parity) found |= kCommErrorRxParity;
        if (counts.frame != lineCounts_.frame) found |= kCommErrorFrame;
        if (counts.brk != lineCounts_.brk) found |= kCommErrorBreak;
        lineCounts_ = {counts.overrun, counts.parity, counts.frame, counts.brk, counts.buf_overrun};
    }
    if (errors != nullptr) *errors = found;
    if (queues != nullptr) {
        int in = 0;
        int out = 0;
        // A device that cannot tell its queue length is reported as having an empty queue, not as
        // a failure.
        if (ioctl(fd_, FIONREAD, &in) != 0) in = 0;
        if (ioctl(fd_, TIOCOUTQ, &out) != 0) out = 0;
        queues->inQueue = static_cast<std::uint32_t>(std::max(in, 0));
        queues->outQueue = static_cast<std::uint32_t>(std::max(out, 0));
    }
    return true;
}

bool SerialPort::EscapeFunction(std::uint32_t function) {
    if (fd_ < 0) return Fail(EBADF);
    switch (function) {
        case kEscapeSetXoff:
            // Fail returns false, so the expression is true on success and otherwise records
            // errno.
            return tcflow(fd_, TCOOFF) == 0 || Fail(errno);
        case kEscapeSetXon:
            return tcflow(fd_, TCOON) == 0 || Fail(errno);
        case kEscapeSetRts:
            return SetModemLine(TIOCM_RTS, true);
        case kEscapeClrRts:
            return SetModemLine(TIOCM_RTS, false);
        case kEscapeSetDtr:
            return SetModemLine(TIOCM_DTR, true);
        case kEscapeClrDtr:
            return SetModemLine(TIOCM_DTR, false);
        case kEscapeSetBreak:
            // The break condition lasts until kEscapeClrBreak ends it.
            return ioctl(fd_, TIOCSBRK) == 0 || Fail(errno);
        case kEscapeClrBreak:
            return ioctl(fd_, TIOCCBRK) == 0 || Fail(errno);
        default:
            return Fail(EINVAL);
    }
}

bool SerialPort::GetModemStatus(std::uint32_t& status) {
    status = 0;
    if (fd_ < 0) return Fail(EBADF);
    // A device without modem lines reports all of them off and succeeds.
    if (!hasModemLines_) return true;
    int lines = 0;
    if (ioctl(fd_, TIOCMGET, &lines) != 0) return Fail(errno);
    if (lines & TIOCM_CTS) status |= kModemCtsOn;
    if (lines & TIOCM_DSR) status |= kModemDsrOn;
    if (lines & TIOCM_RI) status |= kModemRingOn;
    if (lines & TIOCM_CD) status |= kModemRlsdOn;
    return true;
}

}  // namespace platform
