#include "setup/FrameStatistics.h"

#include <bit>

#include "setup/FrameHeader.h"

namespace setup {

double FrameOnesPercent(const std::uint16_t* frame, std::uint32_t dataWords,
                        std::uint32_t bitsPerWord) {
    const double bits = static_cast<double>(dataWords) * bitsPerWord;
    if (frame == nullptr || bits == 0.0) {
        return 0.0;
    }
    const std::uint16_t* data = frame + kFrameHeaderWords;
    std::uint64_t ones = 0;
    for (std::uint32_t i = 0; i < dataWords; ++i) {
        ones += static_cast<std::uint64_t>(std::popcount(data[i]));
    }
    return 100.0 * static_cast<double>(ones) / bits;
}

double CalcLinkAnalysisErrorRate(const BitsyncOptionsRecord& status) {
    if (status.BitCount == 0) {
        return 0.0;
    }
    return static_cast<double>(status.ErrorCount) / static_cast<double>(status.BitCount);
}

}  // namespace setup
