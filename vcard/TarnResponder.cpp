/*
 * Simulates a device on a byte link by assembling request frames, acting on them and queueing
 * reply frames. Bytes arrive through Take, directly or from Write, and collect in request_ until
 * the announced length is complete. Answer then has Payload build the reply body, through
 * RegisterReply or ChannelReply for some commands, and appends the framed result to reply_. The
 * host drains that queue byte by byte through Read or NextReplyByte. Lock state is worked out
 * afresh from the input rates at each request, so a changed rate shows in the next reply. Nothing
 * here locks, so callers must serialize their calls.
 */
#include "vcard/TarnResponder.h"

#include <algorithm>
#include <iterator>

namespace vcard {

namespace {

constexpr std::uint8_t kByteWaiting = 0x01;
constexpr std::uint8_t kCanWrite = 0x02;
constexpr std::uint8_t kStart = 'E';
// Start byte, zero byte, command word and length word; requests and replies share this layout.
constexpr std::size_t kHead = 6;
// Longer requests are line noise: drop them rather than grow.
constexpr std::size_t kLongestPayload = 64;

constexpr std::uint16_t kStatus = 0x2000;
constexpr std::uint16_t kRegisterWrite = 0x1001;
constexpr std::uint16_t kChannelSetup = 0x1000;
constexpr std::uint16_t kSetupRead = 0x2002;
constexpr std::uint16_t kRxBertStatus = 0x2003;
constexpr std::uint16_t kExtendedStatus = 0x2005;
constexpr std::uint16_t kRoutingRead = 0x2006;
constexpr std::uint16_t kRoutingWrite = 0x1006;
constexpr std::uint8_t kPcmOutputRegister = 0x0F;  // low byte; the high byte is the channel
constexpr std::uint16_t kRoutingBaseRegister = 0x0109;
constexpr std::uint16_t kIdentityRegister = 0x0006;
constexpr std::uint16_t kFpgaDateRegister = 0x001C;
constexpr std::uint8_t kSymbolRateRegister = 0x0D;  // high byte: the channel
constexpr std::uint8_t kFeatureRegister = 0x1A;     // high byte: the feature
constexpr std::uint8_t kMaxBitRateFeature = 0x04;
constexpr std::uint8_t kThresholdBit = 0x01;
// Threshold, PLL lock, signal quality, and bit 5, which the driver library
// reads as the lock.
constexpr std::uint8_t kLockedStatus = 0x27;
constexpr std::int16_t kLockedEsN0 = 1250;  // hundredths of a dB
constexpr std::size_t kChannelSetupBytes = 20;
constexpr std::size_t kSetupReadBytes = 36;
constexpr std::size_t kSetupBitRateAt = 1;  // bytes 1-4, big-endian

constexpr std::uint8_t kPowerUpChatter[] = {0x0D, 0x0A, 0x3E};

// Low byte first. There is no bounds check, so the caller must hold at least at + 2 bytes.
std::uint16_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Fills from the last byte backwards and drops bits that don't fit: 1250 in two bytes becomes
// 0x04, 0xE2.
void PutBigEndian(std::uint8_t* bytes, std::size_t count, std::uint64_t value) {
    for (std::size_t i = count; i-- > 0;) {
        bytes[i] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

void PutBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count,
                  std::uint64_t value) {
    PutBigEndian(bytes.data() + at, count, value);
}

}  // namespace

TarnResponder::TarnResponder(std::array<std::uint32_t, 2> inputRates)
    : inputRate_(inputRates), reply_(std::begin(kPowerUpChatter), std::end(kPowerUpChatter)) {
    // Byte 0 of each setup keeps its channel number. The third setup has no input, so its rate
    // stays zero.
    for (std::size_t channel = 0; channel < inputRate_.size(); ++channel)
        PutBigEndian(&setups_[channel][kSetupBitRateAt], 4, inputRate_[channel]);
}

// Leaves the stored setup alone: a new signal changes lock and measured rate, not what a setup
// read returns. Other channel numbers are ignored.
void TarnResponder::SetInputRate(int channel, std::uint32_t bitsPerSecond) {
    if (channel >= 0 && channel < static_cast<int>(inputRate_.size()))
        inputRate_[static_cast<std::size_t>(channel)] = bitsPerSecond;
}

bool TarnResponder::Locked(int channel) const {
    // A test's setting comes before the range check, so it applies to any channel number, even one
    // without an input.
    if (lockedByTest_) return *lockedByTest_;
    if (channel < 0 || channel >= static_cast<int>(inputRate_.size())) return false;
    const std::uint32_t rate = inputRate_[static_cast<std::size_t>(channel)];
    // The limit is inclusive: 20,000,000 locks, 20,000,001 and 0 do not.
    return rate > 0 && rate <= kTarnIdentity.maxBitRate;
}

std::uint8_t TarnResponder::StatusByte(int channel) const {
    return Locked(channel) ? kLockedStatus : kThresholdBit;
}

void TarnResponder::SetBehaviour(TarnBehaviour behaviour, std::uint32_t parameter) {
    behaviour_ = behaviour;
    parameter_ = parameter;
    // Loaded here so that the first byte is delayed too, not just those after a read.
    pollsLeft_ = behaviour == TarnBehaviour::Slow ? parameter : 0;
}

std::uint8_t TarnResponder::Read(std::uint32_t reg) {
    if (reg == kTarnStatusRegister) return ReadStatus();
    if (reg == kTarnDataRegister) return ReadData();
    return 0;
}

void TarnResponder::Write(std::uint32_t reg, std::uint8_t value) {
    if (reg == kTarnDataRegister) Take(value);
}

void TarnResponder::Take(std::uint8_t byte) {
    if (behaviour_ != TarnBehaviour::Deaf) TakeByte(byte);
}

// Polls count down only while a reply is queued. With a parameter of 2, two polls hide the waiting
// byte and the third shows it.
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
    // Restarts the delay for the next byte. An empty queue returns earlier and leaves the count as
    // it was.
    if (behaviour_ == TarnBehaviour::Slow) pollsLeft_ = parameter_;
    return byte;
}

// Runs a request as soon as its last byte arrives; with a zero length that is the sixth byte.
void TarnResponder::TakeByte(std::uint8_t byte) {
    // Checked only between frames, so the start value inside a frame counts as data.
    if (request_.empty() && byte != kStart) return;  // wait for a frame's start
    request_.push_back(byte);
    if (request_.size() < kHead) return;
    const std::size_t length = Word(request_, 4);
    // A length of 64 still passes. After a drop, the remaining payload bytes are scanned for a
    // start byte like any others.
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
    // Built before the silent check, so a silent device still stores setups and routing and counts
    // requests.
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
    // Equals the length in the header, since Answer runs only on a complete frame.
    const std::size_t length = request_.size() - kHead;
    const std::uint8_t* payload = request_.data() + kHead;
    switch (command) {
        case kStatus: {
            std::vector<std::uint8_t> status(9, 0);
            for (int channel : {0, 1}) {
                // Three bytes per channel, so channel 1 starts at byte 3; bytes 6-8 stay zero.
                const std::size_t at = static_cast<std::size_t>(channel) * 3;
                status[at] = StatusByte(channel);
                if (Locked(channel)) PutBigEndian(status, at + 1, 2, kLockedEsN0);
            }
            return status;
        }
        case kRegisterWrite:
            return length == 6 ? RegisterReply(payload) : std::vector<std::uint8_t>(4, 0);
        case kChannelSetup:
            // Channel bits of 3 match no setup: the data is ignored but the empty reply still goes
            // out.
            if (length == kChannelSetupBytes && (payload[0] & 3) < setups_.size())
                std::copy(payload, payload + kChannelSetupBytes, setups_[payload[0] & 3].begin());
            return {};
        case kSetupRead:
        case kRxBertStatus:
        case kExtendedStatus:
            return length == 1 ? ChannelReply(command, payload[0]) : std::vector<std::uint8_t>{};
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

// Needs six payload bytes, which Payload checks. Registers matched by low byte serve every high
// byte; unmatched ones answer four zeros.
std::vector<std::uint8_t> TarnResponder::RegisterReply(const std::uint8_t* payload) {
    std::vector<std::uint8_t> reply(4, 0);
    const auto reg = static_cast<std::uint16_t>(payload[0] | payload[1] << 8);
    const auto argument = static_cast<std::uint16_t>(payload[2] | payload[3] << 8);
    const std::uint8_t low = payload[0];
    const std::uint8_t high = payload[1];
    const TarnIdentity& id = kTarnIdentity;
    auto word = [&](std::uint16_t value) {
        reply[2] = static_cast<std::uint8_t>(value);
        reply[3] = static_cast<std::uint8_t>(value >> 8);
    };
    if (reg == kRoutingBaseRegister) {
        reply[2] = static_cast<std::uint8_t>(baseValue_ >> 8);
        reply[3] = static_cast<std::uint8_t>(baseValue_);
    } else if (low == kPcmOutputRegister) {
        // One value for all channels, so the last write wins: data bytes 5 and 2 give 0x0502.
        pcmOutput_ = payload[2] << 8 | payload[3];
        reply[1] = payload[2];
        reply[2] = payload[3];
    } else if (reg == kIdentityRegister) {
        switch (argument) {
            case 0x3400: word(id.wordA); break;
            case 0x3500: word(id.wordB); break;
            case 0x3200: word(id.dspHigh); break;
            case 0x3100: word(id.dspLow); break;
            case 0x3000: reply[2] = id.fpga; break;
            case 0x3A00: reply[2] = modelLetter_; break;
            default: break;
        }
    } else if (reg == kFpgaDateRegister) {
        PutBigEndian(reply, 0, 4, id.fpgaDate);
    } else if (low == kSymbolRateRegister && high < inputRate_.size()) {
        // The rate the channel measures: the signal it is locked to.
        PutBigEndian(reply, 0, 4, Locked(high) ? inputRate_[high] : 0);
    } else if (low == kFeatureRegister) {
        if (high == kMaxBitRateFeature)
            PutBigEndian(reply, 0, 4, id.maxBitRate);
        else
            reply[0] = 1;
    }
    return reply;
}

std::vector<std::uint8_t> TarnResponder::ChannelReply(std::uint16_t command,
                                                      std::uint8_t channel) {
    const std::uint8_t status = StatusByte(channel);
    switch (command) {
        case kSetupRead: {
            std::vector<std::uint8_t> reply(kSetupReadBytes, 0);
            // The channel byte is not masked here, unlike in the setup write, so 4 names no
            // channel rather than channel 0.
            if (channel < setups_.size())
                std::copy(setups_[channel].begin(), setups_[channel].end(), reply.begin());
            else
                reply[0] = 3;  // names no channel
            return reply;
        }
        case kRxBertStatus: {
            std::vector<std::uint8_t> reply(30, 0);
            reply[0] = status;
            ++bertRequests_;
            // One counter serves both channels: the third request reports 3,000,000 whichever
            // channel asks. Widening first keeps the product from wrapping at 32 bits.
            PutBigEndian(reply, 10, 8, std::uint64_t{bertRequests_} * 1'000'000);
            return reply;
        }
        // Payload sends only the extended status here. Bytes 3-10 hold the fixed pattern 1 to 8.
        default: {
            std::vector<std::uint8_t> reply(13, 0);
            reply[0] = status;
            if (Locked(channel)) PutBigEndian(reply, 1, 2, kLockedEsN0);
            for (std::uint8_t i = 0; i < 8; ++i) reply[3 + i] = static_cast<std::uint8_t>(i + 1);
            reply[11] = 50;  // transition density
            reply[12] = 25;  // 2.5 V peak to peak
            return reply;
        }
    }
}

}  // namespace vcard
