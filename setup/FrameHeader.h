#pragma once

#include <cstddef>
#include <cstdint>

namespace setup {

// Every minor frame of a frame block starts with this header, followed by the
// frame's data words (16-bit, little-endian). A block is FramesPerInterrupt
// frames of (WordsPerFrame + 5) words each.
//
// The time tag is eight BCD bytes in reading order (its four 16-bit words are
// stored big-endian): byte 0 the hundreds of the day of year (low nibble),
// byte 1 its tens and units, bytes 2-4 hours, minutes and seconds, bytes 5-7
// the six digits of the microseconds, most significant first.
struct FrameHeader {
    std::uint8_t TimeTag[8];
    // Host (little-endian) order: bits 0-9 the minor-frame counter, bits 13
    // and 14 status flags (bit 14 clear marks a lost frame).
    std::uint16_t Status;
};

inline constexpr int kFrameHeaderWords = 5;
inline constexpr std::uint16_t kFrameCounterMask = 0x03FF;
inline constexpr int kFrameStatusFlagBitA = 13;
inline constexpr int kFrameStatusFlagBitB = 14;
// A simulated frame's status word is its counter ORed with these: bits 12-14 set.
inline constexpr std::uint16_t kSimulatedStatusBits = 0x7000;

static_assert(sizeof(FrameHeader) == kFrameHeaderWords * 2);
static_assert(offsetof(FrameHeader, TimeTag) == 0);
static_assert(offsetof(FrameHeader, Status) == 8);

}  // namespace setup
