#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/CommState.h"
#include "platform/Export.h"

namespace platform {

// Where a port name leads. "COMn" (any case, also written "\\.\COMn") is the
// device named by the environment variable ORVANE_COMn when it is set (for
// example ORVANE_COM3=/dev/ttyUSB0), else /dev/ttyS<n-1>. A name beginning
// with "/" is a device path already (tests pass a pseudo-terminal this way).
// Any other name leads nowhere: the result is empty.
ORVANE_PLATFORM_API std::string SerialDevicePath(const std::string& portName);

// EscapeFunction codes.
inline constexpr std::uint32_t kEscapeSetXoff = 1;  // act as if XOFF had been received
inline constexpr std::uint32_t kEscapeSetXon = 2;   // act as if XON had been received
inline constexpr std::uint32_t kEscapeSetRts = 3;
inline constexpr std::uint32_t kEscapeClrRts = 4;
inline constexpr std::uint32_t kEscapeSetDtr = 5;
inline constexpr std::uint32_t kEscapeClrDtr = 6;
inline constexpr std::uint32_t kEscapeSetBreak = 8;
inline constexpr std::uint32_t kEscapeClrBreak = 9;

// GetModemStatus bits.
inline constexpr std::uint32_t kModemCtsOn = 0x10;
inline constexpr std::uint32_t kModemDsrOn = 0x20;
inline constexpr std::uint32_t kModemRingOn = 0x40;
inline constexpr std::uint32_t kModemRlsdOn = 0x80;  // carrier detect

// Purge flags. The abort flags have nothing to cancel: reads and writes are
// synchronous here.
inline constexpr std::uint32_t kPurgeTxAbort = 0x1;
inline constexpr std::uint32_t kPurgeRxAbort = 0x2;
inline constexpr std::uint32_t kPurgeTxClear = 0x4;
inline constexpr std::uint32_t kPurgeRxClear = 0x8;

// ClearErrors bits: line errors counted by the driver since the last call.
inline constexpr std::uint32_t kCommErrorRxOver = 0x1;
inline constexpr std::uint32_t kCommErrorOverrun = 0x2;
inline constexpr std::uint32_t kCommErrorRxParity = 0x4;
inline constexpr std::uint32_t kCommErrorFrame = 0x8;
inline constexpr std::uint32_t kCommErrorBreak = 0x10;

struct CommQueues {
    std::uint32_t inQueue = 0;   // received, not yet read
    std::uint32_t outQueue = 0;  // written, not yet sent
};

// A serial port opened the way Windows opens a COM port: read and write, not
// shared (a second open of the same device fails), binary. Calls return false
// on failure and leave the errno value in LastError(). Reads and writes may
// run on two threads at once; Close must not race with them.
class ORVANE_PLATFORM_API SerialPort {
  public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device the name leads to and puts it in raw mode, keeping its
    // speed and line format. Time-outs start at 0 (no limits).
    bool Open(const std::string& portName);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& DevicePath() const { return devicePath_; }
    bool Close();

    bool GetCommState(CommState& state);
    // Applies the whole state, DTR and RTS included; refused settings
    // (EINVAL) change nothing.
    bool SetCommState(const CommState& state);
    bool GetTimeouts(CommTimeouts& timeouts);
    bool SetTimeouts(const CommTimeouts& timeouts);

    // Both succeed on a time-out with the bytes moved so far. A write returns
    // once its bytes have left the port (what is still queued when the
    // time-out ends is discarded and not counted), so a caller can drop RTS
    // right after it.
    bool Read(void* buffer, std::uint32_t count, std::uint32_t& transferred);
    bool Write(const void* buffer, std::uint32_t count, std::uint32_t& transferred);

    bool Purge(std::uint32_t flags);
    bool ClearErrors(std::uint32_t* errors, CommQueues* queues);

    // A device without modem lines (a pseudo-terminal) accepts the RTS and
    // DTR functions without effect and reports no line on.
    bool EscapeFunction(std::uint32_t function);
    bool GetModemStatus(std::uint32_t& status);

    int LastError() const { return lastError_; }

  private:
    bool Fail(int error);
    bool SetModemLine(int line, bool on);
    bool ApplyLineControls(const CommState& state);
    using Clock = std::chrono::steady_clock;
    using End = std::optional<Clock::time_point>;  // none: no time-out
    bool WaitUntilSent(const End& end, std::uint32_t& transferred);

    int fd_ = -1;
    std::string devicePath_;
    bool hasModemLines_ = false;
    std::mutex settingsMutex_;  // state_ and timeouts_
    CommState state_;
    CommTimeouts timeouts_;
    struct LineCounts {
        int overrun = 0, parity = 0, frame = 0, brk = 0, bufOverrun = 0;
    } lineCounts_;
    std::atomic<int> lastError_{0};
};

}  // namespace platform
