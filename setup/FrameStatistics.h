#pragma once

#include <cstdint>

#include "setup/BitsyncOptionsRecord.h"

namespace setup {

// Percentage of set bits in the dataWords words that follow the frame's
// header, counting bitsPerWord bits per word; 0.0 when there are no bits.
double FrameOnesPercent(const std::uint16_t* frame, std::uint32_t dataWords,
                        std::uint32_t bitsPerWord);

// The bit synchronizer's link-analysis errors per bit; 0.0 before any bit was
// counted.
double CalcLinkAnalysisErrorRate(const BitsyncOptionsRecord& status);

}  // namespace setup
