#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vcard {

// What one channel's decommutator keeps of the driver's register writes to
// run a format: the format memory, the frame-sync pattern and the subframe
// range. Fed every write to the channel's register block; the values it
// needs from other registers (page select, addresses) come from the block as
// written before this write.
class ChannelFormat {
  public:
    static constexpr std::uint32_t kFormatWords = 0x4000;
    static constexpr int kPatternPositions = 64;
    // Format-memory word bits the card acts on.
    static constexpr std::uint16_t kWordLengthMask = 0x000F;  // length - 1
    static constexpr std::uint16_t kLastWord = 0x0010;
    static constexpr std::uint16_t kLsbFirst = 0x0080;

    ChannelFormat() : formatMemory_(kFormatWords, 0) {}

    // `written` is the channel's 64 registers as written before this write.
    void Observe(std::uint32_t reg, std::uint8_t value, const std::uint8_t* written);

    std::uint16_t FormatWord(std::uint32_t address) const {
        return formatMemory_[address % kFormatWords];
    }
    // The 64 frame-sync pattern bytes: bit 1 compare, bit 0 set for a 0 bit,
    // bits 2-7 set inside the pattern's window.
    const std::array<std::uint8_t, kPatternPositions>& SyncPattern() const { return syncPattern_; }
    // The subframe counter runs from the first to the last frame, upward or
    // downward as the two lie.
    std::uint16_t FirstFrame() const;
    std::uint16_t LastFrame() const;

  private:
    std::vector<std::uint16_t> formatMemory_;
    std::array<std::uint8_t, kPatternPositions> syncPattern_{};
    std::size_t syncPosition_ = 0;
    std::array<std::uint8_t, 2> frameLow_{};  // register 10 on pages 0 and 1
    std::uint8_t frameHigh_ = 0;              // register 9 page 1: bits 0-1 and 2-3
};

}  // namespace vcard
