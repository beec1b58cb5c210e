/*
 * Walks the table of cards to stop or restart their channels in one call. Stopping disables the
 * interrupts of the usable channels. Starting takes a channel through its validation, the card's
 * load and start, the IRIG and simulator setups and last the daughter card's; a step that fails
 * ends the sequence for that channel, and the walk goes on with the next.
 */
#include "driver/card/AllChannelInterrupts.h"

#include <string>

#include "driver/daughter/DaughterSetupReload.h"
#include "driver/card/DecomCard.h"
#include "driver/card/DecomChannel.h"
#include "driver/format/DecomSetupLoad.h"
#include "driver/sim/DecomSim.h"
#include "driver/units/IrigUnit.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/LibraryState.h"

namespace driver {

namespace {

template <class Visit>
void ForEachCard(Visit&& visit) {
    const std::int32_t numCards = gNumCards.load();
    for (int i = 0; i < numCards && i < kMaxCards; ++i) {
        // An empty slot is passed over, so the table may have gaps below the count.
        if (decomcardclass* card =
                Library().cards[static_cast<std::size_t>(i)].load(std::memory_order_acquire))
            visit(*card);
    }
}

// The channel's IRIG reader and generator and its PCM simulator take their
// kept setups again; false (code set) when the simulator's setup is invalid.
bool ReloadChannelUnits(decomcardclass& card, decomchannelclass& channel, std::int32_t* code) {
    // In simulation the simulator's setup is still checked, but neither unit is sent anything.
    const bool onCard = !gSimulateMode.load();
    if (decomirigclass* irig = ChannelIrig(channel); irig != nullptr && onCard) {
        std::string reason;
        irig->SendCompleteIrigSetup(reason);
    }
    decomsimclass* sim = ChannelSimulator(channel);
    if (sim == nullptr) return true;
    if (!sim->CheckSetup(DaughterDeviceKind(card, channel.Channel()), code)) return false;
    if (onCard) {
        std::string message;
        sim->SendCompleteSimSetup(message);
    }
    return true;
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

void StartAllChannelInterrupts(std::int32_t* code) {
    *code = 0;
    ForEachCard([code](decomcardclass& card) {
        for (int position = 0; position < kChannelPositions; ++position) {
            decomchannelclass* channel = card.Channel(position);
            if (channel == nullptr) continue;
            std::int32_t status = 0;
            // The separate status keeps a channel that passes from clearing the code an earlier
            // one left.
            if (!channel->ValidateSetup(&status)) {
                *code = status;
                continue;
            }
            if (!card.LoadSetupAndStart(position)) continue;
            // The channel is already running here, so an invalid simulator setup sets the code and
            // skips the daughter card without stopping it.
            if (!ReloadChannelUnits(card, *channel, code)) continue;
            ResendDaughterSetup(card, position);
        }
    });
}

}  // namespace driver
