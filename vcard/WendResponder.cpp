#include "vcard/WendResponder.h"

#include <algorithm>

namespace vcard {

namespace {

constexpr std::uint8_t kSetupCommand = 0x10;
constexpr std::uint8_t kStatusCommand = 0x20;
constexpr std::uint8_t kResetCommand = 0x00;
// Signal quality good, locked and present (byte 2 bits 7, 6, 5).
constexpr std::uint8_t kGoodLockedPresent = 0xE0;
constexpr std::uint8_t kQualityNumber = 80;
// Raw strength 556 without the positive-sign bit: -55.6 dBm.
constexpr std::uint8_t kStrengthHigh = 0x02;
constexpr std::uint8_t kStrengthLow = 0x2C;

}  // namespace

std::size_t WendResponder::CommandLength(std::uint8_t first) {
    return first == kSetupCommand ? kSetupBytes : 0;
}

void WendResponder::SetStatus(const Status& status) {
    status_ = status;
    statusChosen_ = true;
}

// The setup's 26-bit rate (bytes 1-4) becomes the clock count, its FM index
// (byte 5 bits 4-7) the index reported.
WendResponder::Status WendResponder::DefaultStatus() const {
    return {kStatusCommand,
            0,
            static_cast<std::uint8_t>(kGoodLockedPresent | (setup_[1] & 0x03)),
            setup_[2],
            setup_[3],
            setup_[4],
            static_cast<std::uint8_t>(setup_[5] & 0xF0),
            kQualityNumber,
            0,
            kStrengthHigh,
            kStrengthLow,
            0,
            0,
            0,
            0};
}

std::vector<std::uint8_t> WendResponder::Answer(const std::vector<std::uint8_t>& command) {
    if (command.size() == kSetupBytes && command[0] == kSetupCommand) {
        std::copy(command.begin(), command.end(), setup_.begin());
        return {};
    }
    if (command.size() == 2 && command[0] == kResetCommand) {
        setup_ = {};
        return {};
    }
    if (command.size() == 2 && command[0] == kStatusCommand) {
        const Status status = statusChosen_ ? status_ : DefaultStatus();
        return {status.begin(), status.end()};
    }
    return {};
}

}  // namespace vcard
