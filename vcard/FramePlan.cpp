#include "vcard/FramePlan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "setup/FrameHeader.h"
#include "setup/TimeTag.h"
#include "vcard/BusLayout.h"

namespace vcard {

static_assert(std::endian::native == std::endian::little,
              "frame data words are copied in the host's order, which must be little-endian");

namespace {

// Bits 12-14 of the status word: the stream is locked, as a simulated frame shows it.
constexpr std::uint16_t kLockedStatus = 0x7000;
constexpr std::uint8_t kPatternWindow = 0xFC;

std::uint32_t LengthOf(std::uint16_t formatWord) {
    return (formatWord & ChannelFormat::kWordLengthMask) + 1u;
}

}  // namespace

bool FramePlan::Build(const ChannelFormat& format, std::uint8_t blockCount) {
    formatWords_.clear();
    bitsPerFrame_ = 0;
    for (std::uint32_t address = 0; address < ChannelFormat::kFormatWords; ++address) {
        const std::uint16_t word = format.FormatWord(address);
        formatWords_.push_back(word);
        bitsPerFrame_ += LengthOf(word);
        if ((word & ChannelFormat::kLastWord) != 0) break;
    }
    if ((formatWords_.back() & ChannelFormat::kLastWord) == 0) {
        formatWords_.clear();
        data_.clear();
        bitsPerFrame_ = 0;
        return false;
    }
    data_.resize(formatWords_.size());
    for (std::size_t i = 0; i < data_.size(); ++i) {
        const std::uint32_t length = LengthOf(formatWords_[i]);
        const std::uint32_t mask = length >= 16 ? 0xFFFFu : (1u << length) - 1;
        data_[i] = static_cast<std::uint16_t>((i + 1) & mask);
    }
    LaySyncPattern(format);
    framesPerBlock_ = std::min<std::uint32_t>(blockCount + 1u, kFrameWindowBytes / FrameBytes());
    firstFrame_ = format.FirstFrame();
    lastFrame_ = format.LastFrame();
    return true;
}

// The pattern bytes inside the window (bits 2-7 set) are the pattern, in
// transmission order; a window that starts at position 0 leads the frame,
// any other trails it. A "1" compares as 2, a "0" as 3, a do-not-care as 0
// (sent as a 0 bit).
void FramePlan::LaySyncPattern(const ChannelFormat& format) {
    const auto& pattern = format.SyncPattern();
    std::uint32_t bits[ChannelFormat::kPatternPositions];
    std::uint32_t count = 0;
    for (std::uint8_t byte : pattern) {
        if ((byte & kPatternWindow) != 0) bits[count++] = (byte & 0x03) == 0x02 ? 1 : 0;
    }
    if (count == 0) return;
    const bool leads = (pattern[0] & kPatternWindow) != 0;
    // Frame bit offsets of the pattern's bits; a pattern longer than the frame loses its overhang.
    const std::int64_t start = leads ? 0 : std::int64_t{bitsPerFrame_} - count;

    std::uint32_t wordStart = 0;
    for (std::size_t i = 0; i < data_.size(); ++i) {
        const std::uint32_t length = LengthOf(formatWords_[i]);
        const bool lsbFirst = (formatWords_[i] & ChannelFormat::kLsbFirst) != 0;
        bool touched = false;
        for (std::uint32_t k = 0; k < length; ++k) {
            const std::int64_t index = std::int64_t{wordStart} + k - start;
            if (index < 0 || index >= count) continue;
            if (!touched) data_[i] = 0;
            touched = true;
            // Sent first is the word's most significant bit, or its least when LSB first.
            const std::uint32_t position = lsbFirst ? k : length - 1 - k;
            data_[i] = static_cast<std::uint16_t>(data_[i] | bits[index] << position);
        }
        wordStart += length;
    }
}

std::uint16_t FramePlan::NextFrame(std::uint16_t counter) const {
    if (counter == lastFrame_) return firstFrame_;
    return static_cast<std::uint16_t>(firstFrame_ <= lastFrame_ ? counter + 1 : counter - 1);
}

void FramePlan::Skip(std::uint16_t& counter, std::uint64_t blocks) const {
    // The counter comes round every `range` frames, however many blocks are skipped.
    const std::uint64_t range =
        static_cast<std::uint64_t>(firstFrame_ <= lastFrame_ ? lastFrame_ - firstFrame_
                                                             : firstFrame_ - lastFrame_) +
        1;
    const std::uint64_t frames = (blocks % range) * (framesPerBlock_ % range) % range;
    for (std::uint64_t k = 0; k < frames; ++k) counter = NextFrame(counter);
}

void FramePlan::Write(std::uint8_t* window, double firstSeconds, double framePeriod,
                      std::uint16_t& counter) const {
    const std::uint32_t frameBytes = FrameBytes();
    for (std::uint32_t k = 0; k < framesPerBlock_; ++k) {
        std::uint8_t* frame = window + std::size_t{k} * frameBytes;
        std::uint16_t tag[4];
        setup::PackTimeTag(tag, firstSeconds + k * framePeriod);
        std::memcpy(frame, tag, sizeof tag);
        const auto status =
            static_cast<std::uint16_t>((counter & setup::kFrameCounterMask) | kLockedStatus);
        std::memcpy(frame + sizeof tag, &status, sizeof status);
        std::memcpy(frame + setup::kFrameHeaderWords * 2, data_.data(), data_.size() * 2);
        counter = NextFrame(counter);
    }
}

}  // namespace vcard
