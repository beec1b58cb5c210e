#pragma once

#include <cstdint>

namespace setup {

// What one channel of a card kind can hold.
struct CardLimits {
    std::int64_t blockBytes;  // the largest block of frames
    std::int64_t maxWordsPerFrame;
    std::int64_t maxSubframes;  // minor frames per major frame
};

// Kinds 0, 2 and 4 have the large frame memory; every other kind the small one.
inline CardLimits LimitsForCardKind(std::int32_t cardKind) {
    if (cardKind == 0 || cardKind == 2 || cardKind == 4) {
        return {131072, 16383, 1024};
    }
    return {32768, 8191, 256};
}

}  // namespace setup
