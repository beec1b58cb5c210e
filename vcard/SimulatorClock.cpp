/*
 * Follows the register writes that program the simulator. Write routes a byte by the port and
 * control selected before it, DataLow gathers the oscillator's serial word, and BitRate works out
 * the rate on demand.
 */
#include "vcard/SimulatorClock.h"

#include <cmath>

namespace vcard {
namespace {

constexpr std::uint32_t kPortRegister = 17;
constexpr std::uint32_t kControlRegister = 18;
constexpr std::uint32_t kDataLowRegister = 20;
constexpr std::uint32_t kDataHighRegister = 21;
constexpr std::uint8_t kControlPort = 8;
constexpr std::uint8_t kModeControl = 1;
constexpr std::uint8_t kOscillatorControl = 2;
constexpr std::uint8_t kSerialData = 0x80;
constexpr std::uint8_t kSerialClock = 0x04;
constexpr std::uint8_t kSerialLoad = 0x02;
// A load: 16 clocks, the 32-bit word, 8 clocks.
constexpr int kWordFirstBit = 16;
constexpr int kLoadBits = 56;
// Oscillator counts per bit per second.
constexpr double kNcoScale = 35.79139413;

}  // namespace

void SimulatorClock::Write(std::uint32_t reg, std::uint8_t value) {
    switch (reg) {
        case kPortRegister:
            port_ = value;
            break;
        case kControlRegister:
            if (port_ == kControlPort) control_ = value;
            break;
        case kDataLowRegister:
            if (port_ != kControlPort) break;
            if (control_ == kOscillatorControl) DataLow(value);
            if (control_ == kModeControl) modeLow_ = value;
            break;
        case kDataHighRegister:
            if (port_ == kControlPort && control_ == kModeControl) modeHigh_ = value;
            break;
        default:
            break;
    }
}

void SimulatorClock::DataLow(std::uint8_t value) {
    // When load and clock rise in the same write, the load wins and that clock is not counted.
    if ((value & kSerialLoad) != 0 && (lastSerial_ & kSerialLoad) == 0) {
        // A load takes the word shifted in since the last one, when whole.
        if (shifted_ == kLoadBits)
            ncoWord_ = static_cast<std::uint32_t>(shiftLow_ >> kWordFirstBit);
        // Cleared after a load of the wrong length too, which leaves the old word in force.
        shifted_ = 0;
        shiftLow_ = 0;
    } else if ((value & kSerialClock) != 0 && (lastSerial_ & kSerialClock) == 0) {
        // Clocks past the limit still count, so an overlong load fails the length check; the limit
        // keeps the shift defined.
        if (shifted_ < 64 && (value & kSerialData) != 0) shiftLow_ |= std::uint64_t{1} << shifted_;
        ++shifted_;
    }
    lastSerial_ = value;
}

std::uint32_t SimulatorClock::BitRate() const {
    // Divides by 1, 16, 256 or 4096: word 35791394 gives 1000000 bits per second at prescale 0 and
    // 62500 at 1.
    const int prescale = modeLow_ >> 5 & 3;
    const double rate = ncoWord_ / kNcoScale / static_cast<double>(1u << (4 * prescale));
    return static_cast<std::uint32_t>(std::lround(rate));
}

}  // namespace vcard
