// The card report that ends the attach in the library log.
#include <iterator>
#include <string>

#include "driver/Attach.h"
#include "driver/DaughterCardSummary.h"
#include "driver/DebugLog.h"
#include "driver/DecomCard.h"
#include "driver/LibraryState.h"

namespace driver {

namespace {

void Line(const std::string& text) { WriteLogText(text, 0); }

// Daughter-card models by number; a channel without a daughter card is model 0.
const char* DaughterModelName(int model) {
    static const char* const kNames[] = {"NONE",           "PELLV1 10 MBit", "PELLV1 20 MBit",
                                         "PELLV2 10 MBit", "PELLV2 20 MBit", "WEND",
                                         "TARNIX"};
    return model >= 0 && model < static_cast<int>(std::size(kNames)) ? kNames[model] : "NONE";
}

void LogCard(const decomcardclass& card) {
    Line("--   Orvane card info found for card " + std::to_string(card.CardIndex() + 1) +
         " -------");
    Line("  Interrupt used is " + std::to_string(card.CardInfo().interruptNumber));
    const int channels = card.HasTwoChannels() ? 2 : 1;
    Line("  Num Channels used is " + std::to_string(channels));
    for (int channel = 0; channel < channels; ++channel) {
        Line("   Signature for channel " + std::to_string(channel + 1) + " is " +
             card.ChannelType(channel));
        // The simulator's firmware, filter and deviation lines and the bit
        // synchronizer's block need the units that read them from the card;
        // they are not written until those exist.
        Line(std::string("     Daughter Card Model ") +
             DaughterModelName(DescribeDaughterCard(card, channel).model));
    }
}

}  // namespace

void LogCardReport() {
    Line(std::string(48, '^'));
    Line("Done Counting Cards on ATTACH.  Cards Found Are:");
    Line("  Total Orvane Cards " + std::to_string(gNumCards.load()));
    for (const auto& slot : Library().cards) {
        if (const decomcardclass* card = slot.load(std::memory_order_acquire)) LogCard(*card);
    }
    Line("---------------------------------");
    Line("---------------------------------");
}

}  // namespace driver
