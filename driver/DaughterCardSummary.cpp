#include "driver/DaughterCardSummary.h"

#include "driver/DecomCard.h"
#include "driver/LibraryFlags.h"

namespace driver {

DaughterCardSummary DescribeDaughterCard(const decomcardclass& card, int position) {
    DaughterCardSummary summary;
    const int p = decomcardclass::Position(position);
    // A card keeps a daughter-card object for channel A, and for channel B
    // when it has two channels.
    summary.present = p == 0 || card.HasTwoChannels();
    if (summary.present && p == 0 && gSimulateMode.load()) {
        summary.detected = true;
        summary.model = kDaughterModelPellV2_20MBit;
        summary.specialStatusCapable = true;
        summary.confidenceCapable = true;
        summary.highestInputSource = kPellHighestInputSource;
    }
    return summary;
}

}  // namespace driver
