#include "setup/FrameStatistics.h"

#include <cstring>

#include "setup/FrameHeader.h"

namespace setup {
namespace {

// The set bits of a 64-bit word by halves, nibbles and bytes: a build for
// the plain x86-64 baseline turns std::popcount into a library call a word,
// which made this the dump windows' largest cost on the data-ready thread.
constexpr std::uint64_t CountOnes(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ULL);
    v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return (v * 0x0101010101010101ULL) >> 56;
}

}  // namespace

double FrameOnesPercent(const std::uint16_t* frame, std::uint32_t dataWords,
                        std::uint32_t bitsPerWord) {
    const double bits = static_cast<double>(dataWords) * bitsPerWord;
    if (frame == nullptr || bits == 0.0) {
        return 0.0;
    }
    const std::uint16_t* data = frame + kFrameHeaderWords;
    std::uint64_t ones = 0;
    std::uint32_t i = 0;
    for (; i + 4 <= dataWords; i += 4) {
        std::uint64_t four;
        std::memcpy(&four, data + i, sizeof four);
        ones += CountOnes(four);
    }
    for (; i < dataWords; ++i) ones += CountOnes(data[i]);
    return 100.0 * static_cast<double>(ones) / bits;
}

double CalcLinkAnalysisErrorRate(const BitsyncOptionsRecord& status) {
    if (status.BitCount == 0) {
        return 0.0;
    }
    return static_cast<double>(status.ErrorCount) / static_cast<double>(status.BitCount);
}

}  // namespace setup
