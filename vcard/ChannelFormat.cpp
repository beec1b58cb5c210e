#include "vcard/ChannelFormat.h"

namespace vcard {

namespace {

// Channel register numbers as the driver writes them.
constexpr std::uint32_t kPatternData = 1;
constexpr std::uint32_t kFormatLow = 4;
constexpr std::uint32_t kFormatHigh = 5;
constexpr std::uint32_t kPageOrAddressLow = 6;
constexpr std::uint32_t kAddressHigh = 7;
constexpr std::uint32_t kControl = 8;
constexpr std::uint32_t kFrameMode = 9;
constexpr std::uint32_t kFrameRange = 10;
constexpr std::uint8_t kRun = 0x80;

}  // namespace

void ChannelFormat::Observe(std::uint32_t reg, std::uint8_t value, const std::uint8_t* written) {
    // Register 6 doubles as the page select (0 or 1) and the format address's low byte.
    const std::uint8_t page = written[kPageOrAddressLow];
    switch (reg) {
        case kFormatHigh:
            // The format memory takes a word only while the decommutator is
            // stopped; a running channel's register 5 holds other settings.
            if ((written[kControl] & kRun) == 0) {
                const std::uint32_t address =
                    (written[kAddressHigh] & 0x3Fu) << 8 | written[kPageOrAddressLow];
                formatMemory_[address] =
                    static_cast<std::uint16_t>(written[kFormatLow] | value << 8);
            }
            break;
        case kPatternData:
            // The 64 bytes come in a row; page 1 holds the URC pattern, which no frame shows.
            if (page == 0) syncPattern_[syncPosition_++ % kPatternPositions] = value;
            break;
        case kFrameRange:
            if (page <= 1) frameLow_[page] = value;
            break;
        case kFrameMode:
            if (page == 1) frameHigh_ = static_cast<std::uint8_t>(value & 0x0F);
            break;
        default:
            break;
    }
}

std::uint16_t ChannelFormat::FirstFrame() const {
    return static_cast<std::uint16_t>(frameLow_[0] | (frameHigh_ & 0x03) << 8);
}

std::uint16_t ChannelFormat::LastFrame() const {
    return static_cast<std::uint16_t>(frameLow_[1] | (frameHigh_ >> 2 & 0x03) << 8);
}

}  // namespace vcard
