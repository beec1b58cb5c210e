#pragma once

// What is known of the daughter card at a card's channel position: the open
// record publishes it, and the bit-synchronizer guards and the card report
// can ask the same question.

#include <cstdint>

namespace driver {

class decomcardclass;

struct DaughterCardSummary {
    bool present = false;  // the card keeps a daughter-card object for the position
    bool detected = false;
    std::int32_t model = 0;  // 0 none, 1-4 Pell kinds, 5 Wend, 6 Tarnix
    bool hasPell = false;    // a Pell bit-synchronizer object serves the position
    bool hasWend = false;    // a Wend demodulator object serves the position
    bool specialStatusCapable = false;
    bool confidenceCapable = false;
    std::int32_t highestInputSource = 0;
};

inline constexpr std::int32_t kPellHighestInputSource = 11;

// From the daughter-card object of the position (a simulated card's channel A
// always finds a second-generation 20 MBit Pell bit synchronizer).
DaughterCardSummary DescribeDaughterCard(const decomcardclass& card, int position);

}  // namespace driver
