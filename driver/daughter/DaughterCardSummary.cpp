#include "driver/daughter/DaughterCardSummary.h"

#include "driver/daughter/DaughterCard.h"
#include "driver/card/DecomCard.h"

namespace driver {

DaughterCardSummary DescribeDaughterCard(const decomcardclass& card, int position) {
    DaughterCardSummary summary;
    const daughtercardclass* daughter = card.Daughter(position);
    if (daughter == nullptr) return summary;
    summary.present = true;
    // A Tarn answers on its byte link, not on the strobe link.
    summary.detected = daughter->Present() || daughter->Kind() == kDaughterTarn;
    summary.model = daughter->Kind();
    summary.hasPell = daughter->Pell() != nullptr;
    summary.hasWend = daughter->Wend() != nullptr;
    // The second generation always answers the special-status requests and
    // reports its quality word; the first does with the newer firmware.
    summary.specialStatusCapable =
        summary.hasPell && (IsSecondPellGeneration(daughter->Kind()) || daughter->SpecialStatus());
    summary.confidenceCapable = summary.specialStatusCapable;
    summary.highestInputSource = summary.hasPell ? kPellHighestInputSource : 0;
    return summary;
}

}  // namespace driver
