/*
 * Checks the translation between a Windows-style serial line record and termios in both
 * directions, and the two-bit line-control fields packed into the record's flags word. Line builds
 * the table rows. CommStateToTermios turns each into a termios that is compared flag by flag, and
 * CommStateFromTermios reads it back to be held against the starting record. A second table holds
 * settings that must be refused with EINVAL without changing a byte of the termios. No device is
 * opened: all of it runs on records in memory.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/CommState.h"

namespace platform {
namespace {

// Fields not passed here, such as the XON and XOFF characters, keep what a default CommState gives
// them.
CommState Line(std::uint32_t baud, std::uint8_t size, std::uint8_t parity, std::uint8_t stop,
               std::uint32_t flags = kCommBinary) {
    CommState s;
    s.baudRate = baud;
    s.byteSize = size;
    s.parity = parity;
    s.stopBits = stop;
    s.flags = flags;
    return s;
}

struct TermiosCase {
    CommState state;
    speed_t speed;
    tcflag_t size;
    tcflag_t parityBits;  // of PARENB | PARODD | CMSPAR
    // True for one and a half stop bits as well as two, since termios has the single CSTOPB bit
    // for both.
    bool twoStops;
    tcflag_t flowCflag;  // CRTSCTS or 0
    tcflag_t iflags;     // of INPCK | IXON | IXOFF
};

TEST(CommState, LineSettingsBecomeTheTermiosFlagsAndComeBack) {
    CommState rtsHandshake = Line(57600, 8, kParityNone, kStopBitsOne);
    SetRtsControl(rtsHandshake, kLineControlHandshake);
    const TermiosCase cases[] = {
        {Line(9600, 8, kParityNone, kStopBitsOne), B9600, CS8, 0, false, 0, 0},
        {Line(19200, 7, kParityEven, kStopBitsOne, kCommBinary | kCommParityCheck), B19200, CS7,
         PARENB, false, 0, INPCK},
        {Line(115200, 8, kParityOdd, kStopBitsTwo), B115200, CS8, PARENB | PARODD, true, 0, 0},
        {Line(4800, 5, kParityMark, kStopBitsOneHalf), B4800, CS5, PARENB | PARODD | CMSPAR, true,
         0, 0},
        {Line(38400, 6, kParitySpace, kStopBitsTwo), B38400, CS6, PARENB | CMSPAR, true, 0, 0},
        {Line(2400, 8, kParityNone, kStopBitsOne, kCommBinary | kCommOutxCtsFlow), B2400, CS8, 0,
         false, CRTSCTS, 0},
        {rtsHandshake, B57600, CS8, 0, false, CRTSCTS, 0},
        {Line(1200, 8, kParityNone, kStopBitsOne, kCommBinary | kCommOutX | kCommInX), B1200, CS8,
         0, false, 0, IXON | IXOFF},
    };
    for (const TermiosCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state.baudRate << " " << int(c.state.byteSize) << " "
                                        << int(c.state.parity) << " " << int(c.state.stopBits));
        termios tio{};
        tio.c_lflag = ICANON | ECHO;  // a cooked terminal must come out raw
        tio.c_oflag = OPOST;
        ASSERT_EQ(CommStateToTermios(c.state, tio), 0);
        EXPECT_EQ(cfgetospeed(&tio), c.speed);
        EXPECT_EQ(cfgetispeed(&tio), c.speed);
        EXPECT_EQ(tio.c_cflag & CSIZE, c.size);
        EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), c.parityBits);
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStops);
        EXPECT_EQ(tio.c_cflag & CRTSCTS, c.flowCflag);
        EXPECT_EQ(tio.c_iflag & (INPCK | IXON | IXOFF), c.iflags);
        EXPECT_TRUE(tio.c_cflag & CLOCAL) << "reads must not wait for a carrier";
        EXPECT_TRUE(tio.c_cflag & CREAD);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        // With VMIN and VTIME both 0 a read returns at once with whatever has arrived, even if
        // that is nothing.
        EXPECT_EQ(tio.c_cc[VMIN], 0);
        EXPECT_EQ(tio.c_cc[VTIME], 0);

        const CommState back = CommStateFromTermios(tio, c.state);
        EXPECT_EQ(back.baudRate, c.state.baudRate);
        EXPECT_EQ(back.byteSize, c.state.byteSize);
        EXPECT_EQ(back.parity, c.state.parity);
        // The 4800 and 115200 rows both set CSTOPB, yet the first must come back as one and a half
        // stop bits and the second as two.
        EXPECT_EQ(back.stopBits, c.state.stopBits);
        // CRTSCTS is one bit for both directions, so the way back reports both halves of hardware
        // flow. The 2400 row goes in with CTS flow alone and returns with the RTS handshake added;
        // the 57600 row gains the CTS flag.
        EXPECT_EQ(back.flags,
                  c.state.flags | (c.flowCflag ? kCommOutxCtsFlow : 0) |
                      (c.flowCflag ? kLineControlHandshake << kCommRtsControlShift : 0));
    }
}

TEST(CommState, RefusedSettingsLeaveTheTerminalAlone) {
    CommState equalFlowChars = Line(9600, 8, kParityNone, kStopBitsOne, kCommBinary | kCommOutX);
    equalFlowChars.xonChar = equalFlowChars.xoffChar = 0x11;
    // Stop bits are judged together with the size: one and a half is refused with eight data bits,
    // and two is refused with five.
    const CommState cases[] = {
        Line(14400, 8, kParityNone, kStopBitsOne),  // a Windows rate Linux has no speed for
        Line(0, 8, kParityNone, kStopBitsOne),
        Line(9600, 4, kParityNone, kStopBitsOne),
        Line(9600, 9, kParityNone, kStopBitsOne),
        Line(9600, 8, 5, kStopBitsOne),
        Line(9600, 8, kParityNone, 3),
        Line(9600, 8, kParityNone, kStopBitsOneHalf),
        Line(9600, 5, kParityNone, kStopBitsTwo),
        equalFlowChars,
    };
    for (const CommState& c : cases) {
        termios tio{};
        // A bit set beforehand shows up a conversion that clears the termios before it refuses.
        tio.c_lflag = ICANON;
        termios before = tio;
        EXPECT_EQ(CommStateToTermios(c, tio), EINVAL) << c.baudRate << " " << int(c.byteSize) << " "
                                                      << int(c.parity) << " " << int(c.stopBits);
        EXPECT_EQ(std::memcmp(&tio, &before, sizeof(tio)), 0);
    }
    // Equal XON/XOFF characters only matter with software flow on (a zeroed record has them).
    CommState zeroChars = Line(9600, 8, kParityNone, kStopBitsOne);
    zeroChars.xonChar = zeroChars.xoffChar = 0;
    termios tio{};
    EXPECT_EQ(CommStateToTermios(zeroChars, tio), 0);
}

TEST(CommState, LineControlFieldsKeepTheirNeighbours) {
    CommState s;
    s.flags = 0xFFFFFFFFu;
    SetDtrControl(s, kLineControlDisable);
    SetRtsControl(s, kLineControlEnable);
    EXPECT_EQ(DtrControl(s), kLineControlDisable);
    EXPECT_EQ(RtsControl(s), kLineControlEnable);
    // From all ones, each field starts at 3. Disabling DTR takes its field to 0, so both bits go;
    // enabling RTS takes its field to 1, so only the upper bit goes.
    EXPECT_EQ(s.flags, 0xFFFFFFFFu & ~(3u << kCommDtrControlShift) & ~(2u << kCommRtsControlShift));
    EXPECT_TRUE(s.flags & kCommDsrSensitivity);
    EXPECT_TRUE(s.flags & kCommAbortOnError);
}

}  // namespace
}  // namespace platform
