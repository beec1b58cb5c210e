#pragma once

// The command bytes a Pell bit synchronizer is programmed with: the array of
// a complete setup and the FSP signal-quality commands. Pure builders; the
// daughter card strobes what they give.

#include <array>
#include <cstddef>
#include <cstdint>

#include "setup/BitsyncSetupRecord.h"

namespace driver {

// Firmware from this version takes the mode byte, the RNRZ-9 codes and the
// clock-phase byte.
inline constexpr std::uint32_t kPellExtrasFirmware = 146;
inline constexpr std::uint32_t kPellMaxBitRate = setup::kBitsyncMaxBitRate;
inline constexpr std::size_t kPellSetupBytes = 64;
inline constexpr std::size_t kPellFspCommandBytes = 14;
inline constexpr std::uint8_t kPellFspOnCommand = 5;
inline constexpr std::uint8_t kPellFspOffCommand = 6;
inline constexpr std::uint32_t kPellMaxFspLength = 64;
inline constexpr std::uint32_t kPellMaxFspTolerance = 14;
inline constexpr std::uint32_t kPellMaxBitsPerFrame = 65'535;

struct PellSetupCommands {
    std::array<std::uint8_t, kPellSetupBytes> bytes{};
    std::size_t count = 0;
    // Lines the send logs for the choices that need saying.
    std::array<const char*, 4> notes{};
    std::size_t noteCount = 0;
};

// The whole array of a complete setup, ending in 10. A bit rate above
// kPellMaxBitRate is sent as kPellMaxBitRate.
PellSetupCommands BuildSetupCommands(const setup::BitsyncSetupRecord& setup,
                                     std::uint32_t firmwareVersion, bool extendedOptions);

// The command byte of loop-bandwidth code 0-7 (other codes: that of 3).
std::uint8_t LoopBandwidthByte(std::int32_t code);
// The loop-bandwidth code suited to a bit rate.
std::int32_t DefaultLoopBandwidth(std::uint32_t bitRate);

// The pattern shifted left until its first set bit is the top bit of the
// 64 bits (high half first), so that the card compares from the pattern's
// start; all zero stays all zero.
std::uint64_t AlignFspPattern(std::uint32_t high, std::uint32_t low);

// True for arguments the card takes: length 1-64, tolerance 0-14, bits per
// frame from the length up to 65,535.
bool ValidFspArguments(std::uint32_t bitsPerFrame, std::uint32_t fspLength,
                       std::uint32_t tolerance);

// 5, aligned pattern (8 bytes, most significant first), length, tolerance,
// bits per frame (high, low), 10. The arguments must be valid.
std::array<std::uint8_t, kPellFspCommandBytes> BuildFspOnCommand(std::uint32_t bitsPerFrame,
                                                                 std::uint32_t fspLength,
                                                                 std::uint32_t tolerance,
                                                                 std::uint64_t alignedPattern);

}  // namespace driver
