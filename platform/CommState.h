#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "platform/Export.h"

namespace platform {

// A serial port's line settings in the 28-byte layout the system keeps inside
// its serial settings record and exchanges with the port. The Windows bit
// fields are one 32-bit word here, read and written through the masks below,
// so the layout does not depend on how a compiler packs bit fields.
struct CommState {
    std::uint32_t length = sizeof(CommState);
    std::uint32_t baudRate = 9600;
    std::uint32_t flags = 0x1;  // kCommBinary
    std::uint16_t reserved = 0;
    std::uint16_t xonLimit = 0;
    std::uint16_t xoffLimit = 0;
    std::uint8_t byteSize = 8;
    std::uint8_t parity = 0;    // kParity*
    std::uint8_t stopBits = 0;  // kStopBits*
    char xonChar = 0x11;
    char xoffChar = 0x13;
    char errorChar = 0;
    char eofChar = 0;
    char evtChar = 0;
    std::uint16_t reserved1 = 0;
};
static_assert(sizeof(CommState) == 28);
static_assert(offsetof(CommState, baudRate) == 4);
static_assert(offsetof(CommState, flags) == 8);
static_assert(offsetof(CommState, xonLimit) == 14);
static_assert(offsetof(CommState, xoffLimit) == 16);
static_assert(offsetof(CommState, byteSize) == 18);
static_assert(offsetof(CommState, parity) == 19);
static_assert(offsetof(CommState, stopBits) == 20);
static_assert(offsetof(CommState, xonChar) == 21);
static_assert(offsetof(CommState, xoffChar) == 22);
static_assert(offsetof(CommState, errorChar) == 23);
static_assert(offsetof(CommState, eofChar) == 24);
static_assert(offsetof(CommState, evtChar) == 25);
static_assert(offsetof(CommState, reserved1) == 26);

// Bits of CommState::flags, in the order of the Windows bit fields.
inline constexpr std::uint32_t kCommBinary = 1u << 0;
inline constexpr std::uint32_t kCommParityCheck = 1u << 1;
inline constexpr std::uint32_t kCommOutxCtsFlow = 1u << 2;
inline constexpr std::uint32_t kCommOutxDsrFlow = 1u << 3;  // kept; Linux has no DSR flow control
inline constexpr std::uint32_t kCommDtrControlShift = 4;    // 2 bits, kLineControl*
inline constexpr std::uint32_t kCommDsrSensitivity = 1u << 6;    // kept, not acted on
inline constexpr std::uint32_t kCommTxContinueOnXoff = 1u << 7;  // kept, not acted on
inline constexpr std::uint32_t kCommOutX = 1u << 8;
inline constexpr std::uint32_t kCommInX = 1u << 9;
inline constexpr std::uint32_t kCommErrorChar = 1u << 10;     // kept, not acted on
inline constexpr std::uint32_t kCommNull = 1u << 11;          // kept, not acted on
inline constexpr std::uint32_t kCommRtsControlShift = 12;     // 2 bits, kLineControl*
inline constexpr std::uint32_t kCommAbortOnError = 1u << 14;  // kept, not acted on

// DTR and RTS control values; Toggle exists for RTS only.
inline constexpr std::uint32_t kLineControlDisable = 0;
inline constexpr std::uint32_t kLineControlEnable = 1;
inline constexpr std::uint32_t kLineControlHandshake = 2;
inline constexpr std::uint32_t kLineControlToggle = 3;

inline std::uint32_t DtrControl(const CommState& s) {
    return (s.flags >> kCommDtrControlShift) & 3;
}
inline std::uint32_t RtsControl(const CommState& s) {
    return (s.flags >> kCommRtsControlShift) & 3;
}
inline void SetDtrControl(CommState& s, std::uint32_t v) {
    s.flags = (s.flags & ~(3u << kCommDtrControlShift)) | ((v & 3) << kCommDtrControlShift);
}
inline void SetRtsControl(CommState& s, std::uint32_t v) {
    s.flags = (s.flags & ~(3u << kCommRtsControlShift)) | ((v & 3) << kCommRtsControlShift);
}

inline constexpr std::uint8_t kParityNone = 0;
inline constexpr std::uint8_t kParityOdd = 1;
inline constexpr std::uint8_t kParityEven = 2;
inline constexpr std::uint8_t kParityMark = 3;
inline constexpr std::uint8_t kParitySpace = 4;

inline constexpr std::uint8_t kStopBitsOne = 0;
inline constexpr std::uint8_t kStopBitsOneHalf = 1;  // 5-bit bytes only; sent as two on Linux
inline constexpr std::uint8_t kStopBitsTwo = 2;

// Read and write time-outs in ms, with the Windows meaning:
// - a read ends after readTotalMultiplier * bytes asked + readTotalConstant
//   (both 0: no total limit), or when more than readInterval passes between
//   two bytes once one has arrived (0: no interval limit);
// - readInterval = kMaxTimeout with both totals 0: return at once with what
//   has arrived;
// - readInterval = readTotalMultiplier = kMaxTimeout: return at once when
//   anything has arrived, else wait up to readTotalConstant for the first byte;
// - a write ends after writeTotalMultiplier * bytes + writeTotalConstant
//   (both 0: no limit).
// A time-out is not an error: the call succeeds with the bytes moved so far.
struct CommTimeouts {
    std::uint32_t readInterval = 0;
    std::uint32_t readTotalMultiplier = 0;
    std::uint32_t readTotalConstant = 0;
    std::uint32_t writeTotalMultiplier = 0;
    std::uint32_t writeTotalConstant = 0;
};
static_assert(sizeof(CommTimeouts) == 20);
static_assert(offsetof(CommTimeouts, readTotalMultiplier) == 4);
static_assert(offsetof(CommTimeouts, readTotalConstant) == 8);
static_assert(offsetof(CommTimeouts, writeTotalMultiplier) == 12);
static_assert(offsetof(CommTimeouts, writeTotalConstant) == 16);

inline constexpr std::uint32_t kMaxTimeout = 0xFFFFFFFFu;

// Puts the line settings of `state` into `tio` (raw mode, receiver on, modem
// lines not required to read). Returns 0, or EINVAL for settings a port
// refuses: a baud rate Linux has no speed for, a byte size outside 5..8,
// unknown parity or stop bits, 1.5 stop bits with more than 5 data bits,
// 2 stop bits with 5, or software flow with equal XON and XOFF characters.
ORVANE_PLATFORM_API int CommStateToTermios(const CommState& state, termios& tio);

// The line settings that `tio` describes, over `base` for what termios does
// not hold (DTR/RTS control, the flags kept but not acted on).
ORVANE_PLATFORM_API CommState CommStateFromTermios(const termios& tio, const CommState& base);

}  // namespace platform
