#include "vcard/TarnResponder.h"

#include <algorithm>
#include <iterator>

namespace vcard {

namespace {

constexpr std::uint8_t kByteWaiting = 0x01;
constexpr std::uint8_t kCanWrite = 0x02;
constexpr std::uint8_t kStart = 'E';
constexpr std::size_t kHead = 6;
// Longer requests are line noise: drop them rather than grow.
constexpr std::size_t kLongestPayload = 64;

constexpr std::uint16_t kStatus = 0x2000;
constexpr std::uint16_t kRegisterWrite = 0x1001;
constexpr std::uint16_t kRoutingRead = 0x2006;
constexpr std::uint16_t kRoutingWrite = 0x1006;
constexpr std::uint16_t kPcmOutputRegister = 0x000F;
constexpr std::uint16_t kRoutingBaseRegister = 0x0109;
constexpr std::uint8_t kLockedBit = 0x20;
constexpr std::uint8_t kThresholdBit = 0x01;

constexpr std::uint8_t kPowerUpChatter[] = {0x0D, 0x0A, 0x3E};

std::uint16_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

TarnResponder::TarnResponder() : reply_(std::begin(kPowerUpChatter), std::end(kPowerUpChatter)) {}

void TarnResponder::SetBehaviour(TarnBehaviour behaviour, std::uint32_t parameter) {
    behaviour_ = behaviour;
    parameter_ = parameter;
    pollsLeft_ = behaviour == TarnBehaviour::Slow ? parameter : 0;
}

std::uint8_t TarnResponder::Read(std::uint32_t reg) {
    if (reg == kTarnStatusRegister) return ReadStatus();
    if (reg == kTarnDataRegister) return ReadData();
    return 0;
}

void TarnResponder::Write(std::uint32_t reg, std::uint8_t value) {
    if (reg == kTarnDataRegister && behaviour_ != TarnBehaviour::Deaf) TakeByte(value);
}

std::uint8_t TarnResponder::ReadStatus() {
    std::uint8_t status = behaviour_ == TarnBehaviour::Deaf ? 0 : kCanWrite;
    if (reply_.empty()) return status;
    if (pollsLeft_ > 0) {
        --pollsLeft_;
        return status;
    }
    return static_cast<std::uint8_t>(status | kByteWaiting);
}

std::uint8_t TarnResponder::ReadData() {
    if (reply_.empty()) return 0xFF;
    const std::uint8_t byte = reply_.front();
    reply_.pop_front();
    if (behaviour_ == TarnBehaviour::Slow) pollsLeft_ = parameter_;
    return byte;
}

void TarnResponder::TakeByte(std::uint8_t byte) {
    if (request_.empty() && byte != kStart) return;  // wait for a frame's start
    request_.push_back(byte);
    if (request_.size() < kHead) return;
    const std::size_t length = Word(request_, 4);
    if (length > kLongestPayload) {
        request_.clear();
        return;
    }
    if (request_.size() == kHead + length) {
        Answer();
        request_.clear();
    }
}

void TarnResponder::Answer() {
    const std::uint16_t command = Word(request_, 2);
    const std::vector<std::uint8_t> payload = Payload(command);
    if (behaviour_ == TarnBehaviour::Silent) return;
    const std::uint16_t echo =
        behaviour_ == TarnBehaviour::WrongEcho ? static_cast<std::uint16_t>(parameter_) : command;
    const auto length = static_cast<std::uint16_t>(payload.size());
    for (std::uint8_t byte :
         {kStart, std::uint8_t{0}, static_cast<std::uint8_t>(echo),
          static_cast<std::uint8_t>(echo >> 8), static_cast<std::uint8_t>(length),
          static_cast<std::uint8_t>(length >> 8)})
        reply_.push_back(byte);
    reply_.insert(reply_.end(), payload.begin(), payload.end());
}

// Acts on the request and returns the reply payload.
std::vector<std::uint8_t> TarnResponder::Payload(std::uint16_t command) {
    const std::size_t length = request_.size() - kHead;
    const std::uint8_t* payload = request_.data() + kHead;
    switch (command) {
        case kStatus: {
            std::vector<std::uint8_t> status(9, 0);
            status[0] = static_cast<std::uint8_t>(kThresholdBit | (locked_ ? kLockedBit : 0));
            return status;
        }
        case kRegisterWrite: {
            std::vector<std::uint8_t> reply(4, 0);
            if (length != 6) return reply;
            const auto reg = static_cast<std::uint16_t>(payload[0] | payload[1] << 8);
            if (reg == kRoutingBaseRegister) {
                reply[2] = static_cast<std::uint8_t>(baseValue_ >> 8);
                reply[3] = static_cast<std::uint8_t>(baseValue_);
            } else if (reg == kPcmOutputRegister) {
                pcmOutput_ = payload[2] << 8 | payload[3];
                reply[1] = payload[2];
                reply[2] = payload[3];
            }
            return reply;
        }
        case kRoutingRead:
            return {routing_.begin(), routing_.end()};
        case kRoutingWrite:
            if (length == kTarnRoutingBytes)
                std::copy(payload, payload + kTarnRoutingBytes, routing_.begin());
            return {};
        default:
            return {};
    }
}

}  // namespace vcard
