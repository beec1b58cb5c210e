/*
 * Switches interrupts off, or validates and starts channels again, over the cards in the library's
 * table. Both operations go through ForEachCard and skip positions that have no channel.
 */
#include "driver/AllChannelInterrupts.h"

#include "driver/DecomCard.h"
#include "driver/LibraryFlags.h"
#include "driver/LibraryState.h"

namespace driver {

namespace {

template <class Visit>
void ForEachCard(Visit&& visit) {
    // The count is read once, so one walk keeps one limit, and kMaxCards keeps the index inside
    // the table. Empty slots are passed over.
    const std::int32_t numCards = gNumCards.load();
    for (int i = 0; i < numCards && i < kMaxCards; ++i) {
        if (decomcardclass* card =
                Library().cards[static_cast<std::size_t>(i)].load(std::memory_order_acquire))
            visit(*card);
    }
}

}  // namespace

void StopAllChannelInterrupts() {
    if (gSimulateMode.load()) return;
    ForEachCard([](decomcardclass& card) {
        for (int position = kChannelPositions - 1; position >= 0; --position) {
            decomchannelclass* channel = card.Channel(position);
            if (channel != nullptr && channel->Usable()) channel->DisableInterrupts();
        }
    });
}

// An invalid setup does not stop the walk. `code` keeps the status of the last channel that failed
// validation: statuses 5 and then 7 leave 7.
void StartAllChannelInterrupts(std::int32_t* code) {
    *code = 0;
    ForEachCard([code](decomcardclass& card) {
        for (int position = 0; position < kChannelPositions; ++position) {
            decomchannelclass* channel = card.Channel(position);
            if (channel == nullptr) continue;
            std::int32_t status = 0;
            if (!channel->ValidateSetup(&status)) {
                *code = status;
                continue;
            }
            if (!card.LoadSetupAndStart(position)) continue;
            // The IRIG, simulator and daughter-card setups are sent again here
            // once those units can be loaded.
        }
    });
}

}  // namespace driver
