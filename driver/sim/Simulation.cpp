#include "driver/sim/Simulation.h"

#include <string>

#include "driver/library/Attach.h"
#include "driver/library/DebugLog.h"
#include "driver/card/DecomCard.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/LibraryState.h"
#include "driver/sim/SimDataThread.h"
#include "platform/Sleep.h"

namespace driver {

namespace {

constexpr std::uint32_t kDetachSettleMs = 50;

// The simulator data threads feed channel A of every simulated card.
// Started once the cards and their channels exist, stopped before anything
// they write into is freed.
void StartSimulatorThreads() { StartSimDataThreads(); }
void StopSimulatorThreads() { StopSimDataThreads(); }

}  // namespace

void CreateSimulatedCards(std::int32_t requested) {
    gNeedsReboot = false;
    std::int32_t count = requested > 0 ? requested : 2;
    if (count > kMaxCards) {
        WriteLogText("Simulated card count " + std::to_string(count) + " is more than the " +
                         std::to_string(kMaxCards) + " cards served, using " +
                         std::to_string(kMaxCards),
                     count);
        count = kMaxCards;
    }
    for (int i = 0; i < count; ++i) {
        auto* card = new decomcardclass(i, false);
        card->CreateDecomChannels();
        Library().cards[static_cast<std::size_t>(i)].store(card, std::memory_order_release);
    }
    gNumCards = count;
    StartSimulatorThreads();
    NumberStreams();
    LogCardReport();
}

void DestroySimulatedCards() {
    gDetaching = true;
    platform::Sleep(kDetachSettleMs);
    StopSimulatorThreads();
    TearDownCardsAndOutputs();
    WriteLogText("DllDetatch Success", 0);
}

}  // namespace driver
