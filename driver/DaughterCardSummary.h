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
    bool specialStatusCapable = false;
    bool confidenceCapable = false;
    std::int32_t highestInputSource = 0;
};

inline constexpr std::int32_t kDaughterModelPellV2_20MBit = 4;
inline constexpr std::int32_t kPellHighestInputSource = 11;

// Until the daughter-card link talks to real daughter cards, only a
// simulated card's channel A has one: the Pell bit synchronizer that the
// simulation always finds.
DaughterCardSummary DescribeDaughterCard(const decomcardclass& card, int position);

}  // namespace driver
