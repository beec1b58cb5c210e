#pragma once

#include <cstdint>

namespace driver {

// A channel's bit-error-rate test settings and its last reading, at their
// start values.
struct BertState {
    std::uint8_t mode = 0;  // not 0: the channel is in BERT mode
    std::int32_t patternSelect = 1;
    std::int32_t patternType = 1;  // 0-1 plain, 0-6 extended
    std::int32_t clockRate = 0;   // the generator's bit rate, once given
    std::int32_t outputCode = 0;  // the generator's output code, once given
    // Until the caller gives them, the generator keeps the simulator's own.
    bool clockRateGiven = false;
    bool outputCodeGiven = false;
    bool knownError = false;
    std::int32_t inputSource = 0;
    bool dataPolarityNormal = true;
    bool clockPolarityNormal = true;
    double bitErrorRate = 0.0;
    std::uint32_t errorCount = 0;  // 20 bits
    std::uint32_t bitCount = 0;
    bool notValid = false;
    bool flag5 = false;
    bool flag6 = false;
};

}  // namespace driver
