/*
 * Drives SerialPort over a pseudo-terminal, so no serial hardware is needed. The fixture holds the
 * far end: Send puts in bytes that the port's Read should return, and Receive collects what the
 * port's Write sent. Time-outs are given in the order read interval, read per byte, read constant,
 * write per byte, write constant, in milliseconds. A time-out counts as success with a short
 * count, so the tests look at the count as well as the result. Time limits are set far from the
 * expected duration to bear a slow machine.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/SerialPort.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The far end of a pseudo-terminal plays the device on the other side of
// the cable; the port opens the terminal side by its path.
class PseudoTerminal : public testing::Test {
  protected:
    void SetUp() override {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process,
        // where a hang-up would raise a signal.
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master_, 0) << std::strerror(errno);
        ASSERT_EQ(grantpt(master_), 0);
        // The terminal side cannot be opened until it is unlocked, so this has to come before a
        // test calls OpenPort.
        ASSERT_EQ(unlockpt(master_), 0);
        char name[128] = {};
        ASSERT_EQ(ptsname_r(master_, name, sizeof(name)), 0);
        path_ = name;
    }
    void TearDown() override {
        // A value of -1 means that nothing was opened or that the test has closed the far end
        // itself.
        if (master_ >= 0) close(master_);
    }

    void OpenPort(const CommTimeouts& timeouts = {}) {
        ASSERT_TRUE(port_.Open(path_)) << std::strerror(port_.LastError());
        // A failed ASSERT here leaves just this helper; the test that called it goes on.
        ASSERT_TRUE(port_.SetTimeouts(timeouts));
    }

    void Send(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    // What the far end received, waiting up to 5 s for `count` bytes.
    std::string Receive(std::size_t count) {
        std::string got;
        const auto end = Clock::now() + 5s;
        while (got.size() < count && Clock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            // Waking every 100 ms lets the loop check its deadline even when nothing arrives.
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[256];
            // Asks for no more than is still missing, so surplus bytes stay in the terminal for a
            // later call.
            const ssize_t n = read(master_, buffer, std::min(sizeof(buffer), count - got.size()));
            // Ends early on a closed or failed terminal; the short result then fails the caller's
            // comparison.
            if (n <= 0) break;
            got.append(buffer, std::size_t(n));
        }
        return got;
    }

    // Waits until the port has `count` bytes queued, so a read finds them.
    void AwaitQueued(std::uint32_t count) {
        CommQueues queues;
        // 500 rounds of 10 ms give the bytes about 5 s, since a write at the far end may return
        // before they are queued at the port.
        for (int i = 0; i < 500; ++i) {
            ASSERT_TRUE(port_.ClearErrors(nullptr, &queues));
            if (queues.inQueue >= count) return;
            std::this_thread::sleep_for(10ms);
        }
        FAIL() << "only " << queues.inQueue << " bytes arrived";
    }

    int master_ = -1;
    std::string path_;
    SerialPort port_;
};

// Counts processor time of the calling thread alone, so time asleep and work in other threads do
// not show up.
std::chrono::nanoseconds ThreadCpuTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// COMn becomes /dev/ttyS(n-1) for n from 1 to 256, so COM1 gives ttyS0 and COM256 gives ttyS255.
// Letter case and the "\\.\" prefix make no difference. A leading zero, trailing characters or a
// number out of range give an empty path.
TEST(SerialDevicePath, MapsComNamesAndKeepsPaths) {
    unsetenv("ORVANE_COM7");
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"com12", "/dev/ttyS11"},
        {"\\\\.\\COM3", "/dev/ttyS2"},
        {"COM256", "/dev/ttyS255"},
        {"/dev/pts/4", "/dev/pts/4"},
        {"COM0", ""},
        {"COM01", ""},
        {"COM257", ""},
        {"COM", ""},
        {"COM1x", ""},
        {"LPT1", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SerialDevicePath(c.name), c.path) << c.name;

    // The environment variable overrides the computed path for its own port, however the name is
    // written; COM8 still follows the rule and gives ttyS7.
    setenv("ORVANE_COM7", "/dev/ttyUSB0", 1);
    EXPECT_EQ(SerialDevicePath("COM7"), "/dev/ttyUSB0");
    EXPECT_EQ(SerialDevicePath("\\\\.\\com7"), "/dev/ttyUSB0");
    EXPECT_EQ(SerialDevicePath("COM8"), "/dev/ttyS7");
    unsetenv("ORVANE_COM7");
}

TEST_F(PseudoTerminal, OpensNotSharedAndReopensAfterClose) {
    OpenPort();
    EXPECT_TRUE(port_.IsOpen());
    EXPECT_EQ(port_.DevicePath(), path_);

    SerialPort second;
    EXPECT_FALSE(second.Open(path_));
    EXPECT_EQ(second.LastError(), EBUSY);
    // The refusal must not disturb the port in use, which the successful Close below confirms.
    EXPECT_FALSE(port_.Open(path_)) << "an open port does not open again";

    EXPECT_TRUE(port_.Close());
    EXPECT_FALSE(port_.IsOpen());
    // The object whose Open failed before can be used again once the device is free.
    EXPECT_TRUE(second.Open(path_)) << std::strerror(second.LastError());
}

// A name that maps to no device and a missing path both give ENOENT. The plain file exists, but is
// no terminal and gives ENOTTY.
TEST(SerialPortOpen, FailsForWhatIsNoPort) {
    const std::filesystem::path plainFile =
        std::filesystem::temp_directory_path() / ("orvane-not-a-tty-" + std::to_string(getpid()));
    std::ofstream(plainFile) << "x";
    const struct {
        std::string name;
        int error;
    } cases[] = {
        {"LPT1", ENOENT},
        {"/nonexistent/ttyS0", ENOENT},
        {plainFile.string(), ENOTTY},
    };
    for (const auto& c : cases) {
        SerialPort port;
        EXPECT_FALSE(port.Open(c.name)) << c.name;
        EXPECT_EQ(port.LastError(), c.error) << c.name;
        EXPECT_FALSE(port.IsOpen());
    }
    std::filesystem::remove(plainFile);

    SerialPort closed;
    std::uint32_t n = 0;
    char byte = 0;
    EXPECT_FALSE(closed.Read(&byte, 1, n));
    EXPECT_EQ(closed.LastError(), EBADF);
    EXPECT_FALSE(closed.Write(&byte, 1, n));
    EXPECT_FALSE(closed.Close());
    // Starts at 99 so that the zero checked below must have been written by the failing call.
    std::uint32_t status = 99;
    EXPECT_FALSE(closed.GetModemStatus(status));
    EXPECT_EQ(status, 0u);
}

TEST_F(PseudoTerminal, CommStateReachesTheDeviceAndRefusalsChangeNothing) {
    OpenPort();
    CommState wanted;
    wanted.baudRate = 115200;
    wanted.byteSize = 8;
    wanted.parity = kParityOdd;
    wanted.stopBits = kStopBitsTwo;
    // CTS flow here and the RTS handshake below belong together, since Linux has the one flag
    // CRTSCTS for both directions.
    wanted.flags = kCommBinary | kCommOutxCtsFlow;
    SetDtrControl(wanted, kLineControlEnable);
    SetRtsControl(wanted, kLineControlHandshake);
    ASSERT_TRUE(port_.SetCommState(wanted)) << std::strerror(port_.LastError());

    // The far end of a pseudo-terminal reads the terminal side's settings
    // (it keeps speed, stop bits and handshake; byte size and parity it fixes).
    termios seen{};
    ASSERT_EQ(tcgetattr(master_, &seen), 0);
    EXPECT_EQ(cfgetospeed(&seen), B115200);
    EXPECT_TRUE(seen.c_cflag & CSTOPB);
    EXPECT_TRUE(seen.c_cflag & CRTSCTS);
    // Line mode would hold bytes back until a line end, and echo would return the device's own
    // bytes to it.
    EXPECT_EQ(seen.c_lflag & (ICANON | ECHO), 0u);

    CommState got;
    ASSERT_TRUE(port_.GetCommState(got));
    // Compares the whole structure, so members this test never sets have to come back unchanged
    // too.
    EXPECT_EQ(std::memcmp(&got, &wanted, sizeof(got)), 0);

    // Both refusals start from the accepted settings and spoil one member. Afterwards the reported
    // state and the terminal itself must still show the accepted ones, so a refused state may not
    // be applied in part.
    CommState refused = wanted;
    refused.byteSize = 9;
    EXPECT_FALSE(port_.SetCommState(refused));
    EXPECT_EQ(port_.LastError(), EINVAL);
    refused = wanted;
    SetRtsControl(refused, kLineControlToggle);
    EXPECT_FALSE(port_.SetCommState(refused));
    ASSERT_TRUE(port_.GetCommState(got));
    EXPECT_EQ(std::memcmp(&got, &wanted, sizeof(got)), 0);
    ASSERT_EQ(tcgetattr(master_, &seen), 0);
    EXPECT_EQ(cfgetospeed(&seen), B115200);
}

TEST_F(PseudoTerminal, WriteIsSeenOnTheOtherSide) {
    OpenPort();
    // The length is given because the third byte is NUL, where a plain C string would end. Output
    // processing, if left on, could turn the 0x0A into 0x0D 0x0A.
    const std::string frame("\x55\xAA\x00\x0D\x0A\xFF", 6);  // binary: no translation of any byte
    std::uint32_t written = 0;
    ASSERT_TRUE(port_.Write(frame.data(), std::uint32_t(frame.size()), written));
    EXPECT_EQ(written, frame.size());
    EXPECT_EQ(Receive(frame.size()), frame);
}

// The five bytes come in two parts, "abc" and then "de", so the read has to carry on after the
// first. The "\r\n" sent with the second part stays queued for the next read.
TEST_F(PseudoTerminal, ReadReturnsAsSoonAsAllAskedForHaveArrived) {
    OpenPort({0, 0, 10000, 0, 0});
    std::thread sender([this] {
        std::this_thread::sleep_for(50ms);
        Send("abc");
        std::this_thread::sleep_for(50ms);
        Send("de\r\n");
    });
    char buffer[6] = {};
    std::uint32_t got = 0;
    const auto start = Clock::now();
    ASSERT_TRUE(port_.Read(buffer, 5, got));
    const auto took = Clock::now() - start;
    sender.join();
    EXPECT_EQ(std::string(buffer, got), "abcde");
    EXPECT_LT(took, 5s) << "a complete read must not wait for its time-out";
    ASSERT_TRUE(port_.Read(buffer, 2, got));
    EXPECT_EQ(std::string(buffer, got), "\r\n");
}

TEST_F(PseudoTerminal, TotalTimeoutReturnsWhatArrived) {
    OpenPort({0, 10, 100, 0, 0});  // 10 ms a byte + 100 ms: 200 ms for 10 bytes
    Send("xyz");
    char buffer[10] = {};
    std::uint32_t got = 0;
    const auto start = Clock::now();
    ASSERT_TRUE(port_.Read(buffer, 10, got));
    // The per-byte time counts the bytes asked for. Counting the 3 that arrived would end the read
    // after 130 ms.
    EXPECT_GE(Clock::now() - start, 200ms);
    EXPECT_EQ(std::string(buffer, got), "xyz");
}

TEST_F(PseudoTerminal, TimeoutWithNothingArrivingWaitsWithoutSpinning) {
    OpenPort({0, 0, 300, 0, 0});
    char buffer[4];
    std::uint32_t got = 99;
    const auto cpuBefore = ThreadCpuTime();
    const auto start = Clock::now();
    ASSERT_TRUE(port_.Read(buffer, 4, got)) << "a time-out is not an error";
    const auto waited = Clock::now() - start;
    const auto cpu = ThreadCpuTime() - cpuBefore;
    EXPECT_EQ(got, 0u);
    EXPECT_GE(waited, 300ms);
    // For a wait of 300 ms this allows less than 75 ms of processor time, which a polling loop
    // without sleep would exceed.
    EXPECT_LT(cpu, waited / 4) << "the read spent its wait on the processor";
}

// Two of eight bytes arrive, so the read can end by the 50 ms gap or by the 10 s total; the limit
// of 5 s tells which.
TEST_F(PseudoTerminal, IntervalTimeoutEndsAReadOnceBytesStopComing) {
    OpenPort({50, 0, 10000, 0, 0});
    Send("12");
    char buffer[8];
    std::uint32_t got = 0;
    const auto start = Clock::now();
    ASSERT_TRUE(port_.Read(buffer, 8, got));
    EXPECT_LT(Clock::now() - start, 5s) << "the 50 ms gap after the last byte ends the read";
    EXPECT_EQ(std::string(buffer, got), "12");
}

TEST_F(PseudoTerminal, ReadAtOnceModes) {
    // Interval "infinite" with no totals: whatever is there, now.
    OpenPort({kMaxTimeout, 0, 0, 0, 0});
    char buffer[8];
    std::uint32_t got = 99;
    ASSERT_TRUE(port_.Read(buffer, 8, got));
    EXPECT_EQ(got, 0u);
    Send("ok");
    // This mode does not wait, so a read before the bytes are queued would return nothing.
    AwaitQueued(2);
    ASSERT_TRUE(port_.Read(buffer, 8, got));
    EXPECT_EQ(std::string(buffer, got), "ok");

    // Interval and multiplier "infinite": wait for the first byte only.
    ASSERT_TRUE(port_.SetTimeouts({kMaxTimeout, kMaxTimeout, 10000, 0, 0}));
    std::thread sender([this] {
        std::this_thread::sleep_for(100ms);
        Send("Q");
    });
    const auto start = Clock::now();
    // One byte ends the read although eight were asked for, about 100 ms in and long before the 10
    // s constant.
    ASSERT_TRUE(port_.Read(buffer, 8, got));
    sender.join();
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(std::string(buffer, got), "Q");

    // With no byte at all the constant ends the wait, and the read succeeds with a count of zero.
    ASSERT_TRUE(port_.SetTimeouts({kMaxTimeout, kMaxTimeout, 100, 0, 0}));
    ASSERT_TRUE(port_.Read(buffer, 8, got));
    EXPECT_EQ(got, 0u);
}

// Nothing reads the far end, so the terminal fills up and the 200 ms constant ends the write. The
// call still returns true, and just the count tells that bytes were left over.
TEST_F(PseudoTerminal, WriteTimeoutReturnsShortWhenTheOtherSideStopsTakingBytes) {
    OpenPort({0, 0, 0, 0, 200});
    const std::vector<char> lots(1 << 20, 'w');  // far more than a terminal buffers
    std::uint32_t written = 0;
    ASSERT_TRUE(port_.Write(lots.data(), std::uint32_t(lots.size()), written));
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, lots.size());
}

TEST_F(PseudoTerminal, PurgeDropsWhatWasReceived) {
    OpenPort({kMaxTimeout, 0, 0, 0, 0});
    Send("stale");
    // Without this wait "stale" might arrive after the purge and turn up in the later read.
    AwaitQueued(5);
    ASSERT_TRUE(port_.Purge(kPurgeRxAbort | kPurgeRxClear));
    CommQueues queues;
    std::uint32_t errors = 99;
    ASSERT_TRUE(port_.ClearErrors(&errors, &queues));
    EXPECT_EQ(queues.inQueue, 0u);
    EXPECT_EQ(errors, 0u);
    Send("new");
    AwaitQueued(3);
    char buffer[8];
    std::uint32_t got = 0;
    ASSERT_TRUE(port_.Read(buffer, 8, got));
    EXPECT_EQ(std::string(buffer, got), "new");

    EXPECT_FALSE(port_.Purge(0x10));
    EXPECT_EQ(port_.LastError(), EINVAL);
}

// A pseudo-terminal has no modem lines, yet the status reads as zero and the line functions
// succeed, so callers need no special case. XON comes after XOFF in the list, so output is not
// left stopped.
TEST_F(PseudoTerminal, ModemFunctionsOnADeviceWithoutModemLines) {
    OpenPort();
    std::uint32_t status = 99;
    ASSERT_TRUE(port_.GetModemStatus(status));
    EXPECT_EQ(status, 0u);
    for (std::uint32_t f : {kEscapeSetRts, kEscapeClrRts, kEscapeSetDtr, kEscapeClrDtr,
                            kEscapeSetBreak, kEscapeClrBreak, kEscapeSetXoff, kEscapeSetXon}) {
        EXPECT_TRUE(port_.EscapeFunction(f)) << f << ": " << std::strerror(port_.LastError());
    }
    EXPECT_FALSE(port_.EscapeFunction(7));
    EXPECT_EQ(port_.LastError(), EINVAL);
}

TEST_F(PseudoTerminal, AReadFailsWhenTheOtherSideHangsUp) {
    OpenPort({0, 0, 3000, 0, 0});
    close(master_);
    // Keeps TearDown from closing the same number again, which could by then belong to another
    // file.
    master_ = -1;
    char buffer[4];
    std::uint32_t got = 0;
    const auto start = Clock::now();
    EXPECT_FALSE(port_.Read(buffer, 4, got));
    EXPECT_EQ(port_.LastError(), EIO);
    // The limit lies below the 3 s read time-out, so a read that merely timed out fails here.
    EXPECT_LT(Clock::now() - start, 2s) << "a hang-up is not a time-out";
}

}  // namespace
}  // namespace platform
