/*
 * Translates serial line settings between CommState and termios, in both directions. Both
 * directions share one baud table, so a rate that can be set can also be read back. Setting checks
 * the whole request before it touches the termios, then rebuilds the framing and flow bits from a
 * raw base. Reading starts from a caller's base state and overwrites what termios can express.
 * Some settings merge on the way, so a round trip is not exact for hardware flow control.
 */
#include "platform/CommState.h"

#include <cerrno>

namespace platform {
namespace {

struct Speed {
    std::uint32_t baud;
    speed_t code;
};

// The rates a termios port can be set to; Windows also knows 14400, 56000,
// 128000 and 256000, which Linux ports only reach through custom divisors.
constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// Exact match only: a rate between two entries is refused, not rounded, and `code` is then left as
// it was.
bool SpeedCode(std::uint32_t baud, speed_t& code) {
    for (const Speed& s : kSpeeds) {
        if (s.baud == baud) {
            code = s.code;
            return true;
        }
    }
    return false;
}

std::uint32_t BaudOf(speed_t code) {
    for (const Speed& s : kSpeeds) {
        if (s.code == code) return s.baud;
    }
    // No table entry has rate 0, so 0 can mean "not in the table", which includes B0.
    return 0;
}

constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};

}  // namespace

// Each refusal returns before the first write to `tio`, so on EINVAL the caller's termios is
// unchanged.
int CommStateToTermios(const CommState& state, termios& tio) {
    speed_t speed = B0;
    if (!SpeedCode(state.baudRate, speed)) return EINVAL;
    if (state.byteSize < 5 || state.byteSize > 8) return EINVAL;
    if (state.parity > kParitySpace || state.stopBits > kStopBitsTwo) return EINVAL;
    if (state.stopBits == kStopBitsOneHalf && state.byteSize != 5) return EINVAL;
    if (state.stopBits == kStopBitsTwo && state.byteSize == 5) return EINVAL;
    // Equal XON and XOFF characters matter only when software flow is on in at least one
    // direction; otherwise they are accepted and stored.
    const bool softwareFlow = (state.flags & (kCommOutX | kCommInX)) != 0;
    if (softwareFlow && state.xonChar == state.xoffChar) return EINVAL;

    // A COM port is always binary: no line editing, echo or translation.
    cfmakeraw(&tio);
    // cfmakeraw leaves some of these bits alone, IXOFF and INPCK among them, so without this a
    // setting from an earlier configuration would survive.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR);
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    // The range check above keeps the index in 0..3: a byte size of 7 gives index 2, CS7.
    tio.c_cflag |= CREAD | CLOCAL | kSizes[state.byteSize - 5];
    switch (state.parity) {
        case kParityOdd:
            tio.c_cflag |= PARENB | PARODD;
            break;
        case kParityEven:
            tio.c_cflag |= PARENB;
            break;
        case kParityMark:
            // With CMSPAR the parity bit is constant, and PARODD selects its value: set for mark,
            // clear for space.
            tio.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case kParitySpace:
            tio.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
    }
    if (state.flags & kCommParityCheck) tio.c_iflag |= INPCK;
    // Linux has no 1.5 stop bits; the receiver accepts the longer stop either way.
    if (state.stopBits != kStopBitsOne) tio.c_cflag |= CSTOPB;
    // One flag covers both directions of hardware handshake.
    if ((state.flags & kCommOutxCtsFlow) || RtsControl(state) == kLineControlHandshake) {
        tio.c_cflag |= CRTSCTS;
    }
    if (state.flags & kCommOutX) tio.c_iflag |= IXON;
    if (state.flags & kCommInX) tio.c_iflag |= IXOFF;
    tio.c_cc[VSTART] = static_cast<cc_t>(state.xonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(state.xoffChar);
    // Reads never block in the driver; the port applies its own time-outs.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    return 0;
}

CommState CommStateFromTermios(const termios& tio, const CommState& base) {
    CommState s = base;
    s.length = sizeof(CommState);
    const std::uint32_t baud = BaudOf(cfgetospeed(&tio));
    // An unlisted speed keeps the base's rate instead of reporting 0.
    if (baud != 0) s.baudRate = baud;
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            s.byteSize = 5;
            break;
        case CS6:
            s.byteSize = 6;
            break;
        case CS7:
            s.byteSize = 7;
            break;
        default:
            s.byteSize = 8;
            break;
    }
    if (!(tio.c_cflag & PARENB)) {
        s.parity = kParityNone;
    } else if (tio.c_cflag & CMSPAR) {
        s.parity = (tio.c_cflag & PARODD) ? kParityMark : kParitySpace;
    } else {
        s.parity = (tio.c_cflag & PARODD) ? kParityOdd : kParityEven;
    }
    // Two stop bits on a 5-bit line is what 1.5 became when it was set.
    if (!(tio.c_cflag & CSTOPB)) {
        s.stopBits = kStopBitsOne;
    } else {
        // Five data bits with 1.5 stop bits set CSTOPB, and come back here as 1.5 rather than 2.
        s.stopBits = s.byteSize == 5 ? kStopBitsOneHalf : kStopBitsTwo;
    }
    auto setFlag = [&s](std::uint32_t bit, bool on) {
        s.flags = on ? s.flags | bit : s.flags & ~bit;
    };
    setFlag(kCommBinary, true);
    setFlag(kCommParityCheck, (tio.c_iflag & INPCK) != 0);
    setFlag(kCommOutX, (tio.c_iflag & IXON) != 0);
    setFlag(kCommInX, (tio.c_iflag & IXOFF) != 0);
    const bool hardwareFlow = (tio.c_cflag & CRTSCTS) != 0;
    setFlag(kCommOutxCtsFlow, hardwareFlow);
    // CRTSCTS cannot tell which side asked for it, so both are reported: base flags 0x5 (binary,
    // CTS flow) come back as 0x2005, with RTS handshake added.
    if (hardwareFlow) {
        SetRtsControl(s, kLineControlHandshake);
    } else if (RtsControl(s) == kLineControlHandshake) {
        // A handshake left over from the base would contradict the cleared CRTSCTS; disable,
        // enable and toggle are kept, as termios does not hold them.
        SetRtsControl(s, kLineControlEnable);
    }
    s.xonChar = static_cast<char>(tio.c_cc[VSTART]);
    s.xoffChar = static_cast<char>(tio.c_cc[VSTOP]);
    return s;
}

}  // namespace platform
