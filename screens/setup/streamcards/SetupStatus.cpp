/*
 * Copies each stream's lock, rate and device status from the card client's blocks into plain
 * snapshots, one per stream number. It reads values the client and adapters already hold.
 */
#include "screens/setup/streamcards/SetupStatus.h"

#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardClient.h"
#include "core/cards/IrigAdapter.h"
#include "core/cards/WendAdapter.h"

namespace screens::streamcards {

void ComputeSetupStatus(core::cards::progcardclass& cards, SetupStatusSnapshots& snapshots) {
    // The second limit keeps the index inside the snapshot array, which has kMaxStreams entries,
    // whatever the stream count.
    for (int s = 0; s < cards.StreamCount() && s < core::cards::kMaxStreams; ++s) {
        const core::cards::StreamBlock* block = cards.Stream(s);
        if (block == nullptr) continue;
        SetupStatusSnapshot& out = snapshots[s];
        out.minorPerMajor = block->decom.NumSubframes;
        out.minorLock = block->live.minorLock;
        out.majorLock = block->live.majorLock;
        out.clockValid = block->live.lockDetail != 0;
        out.bitRate = block->live.bitRate;
        out.polarityInverted = block->live.lockExtra != 0;
        // Without the device only the flag changes and the older state and percentages remain, so
        // readers must test the flag first; Wend and IRIG work alike.
        out.hasBitsync = block->bitsync != nullptr;
        if (block->bitsync) {
            // The Tarn question is asked by card index, but the status is fetched by stream
            // number.
            out.bitsyncState = cards.CardHasTarn(static_cast<std::int32_t>(block->cardIndex))
                                   ? cards.LastTarnStatus(s)
                                   : block->bitsync->LastStatus();
            out.bitsyncPercentages = block->bitsync->Options().PackedPercentages;
        }
        out.hasWend = block->wend != nullptr;
        if (block->wend) out.wend = block->wend->Status();
        out.hasIrig = block->irig != nullptr;
        if (block->irig) {
            out.irigStatus = block->irig->Status();
            out.irigTime = block->irig->LastReaderTime();
        }
    }
}

}  // namespace screens::streamcards
