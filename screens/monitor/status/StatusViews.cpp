/*
 * Gathers what the status panels need from the card's stream blocks and the data-ready threads,
 * then has each view computed from it. StatusInputsOf starts from default inputs and overwrites
 * the parts whose source exists, so a null thread, bit synchronizer or IRIG reader leaves its flag
 * false and its numbers zero.
 */
#include "screens/monitor/status/StatusViews.h"

#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardClient.h"
#include "core/cards/IrigAdapter.h"
#include "core/dataready/DataReadyThreads.h"

namespace screens::status {

StatusPanelInputs StatusInputsOf(const core::cards::StreamBlock& block,
                                 const core::dataready::dlldrdyclass* thread) {
    StatusPanelInputs in;
    const core::cards::StreamLiveStatus& live = block.live;
    in.active = block.active != 0;
    in.frameTime = live.frameTime;
    in.minorPerMajor = block.decom.NumSubframes;
    in.minorLock = live.minorLock;
    in.majorLock = live.majorLock;
    in.clockRate = live.bitRate;
    in.clockValid = live.lockDetail != 0;
    in.majorFrameRate = live.majorFrameRate;
    in.minorFrameRate = live.minorFrameRate;
    // Without a thread the four counts stay 0 and hasDataReady stays false, which hides the
    // overflow (Dll) and lost-frame values.
    if (thread != nullptr) {
        // The thread's counts are atomics: read while it counts.
        const core::dataready::LostFrameCounter& counter = thread->Counter();
        in.hasDataReady = true;
        in.interruptsWithLosses = counter.MissedBlocks();
        // The thread's own overflows: blocks rewritten before it could copy them.
        in.overflowCount = counter.BlocksNotTaken();
        in.lostFrames = counter.LostFrames();
        in.framesTransferred = counter.FramesTransferred();
    }
    if (block.bitsync) {
        in.hasBitsync = true;
        in.bitsyncStatus = block.bitsync->LastStatus();
        const setup::BitsyncOptionsRecord& options = block.bitsync->Options();
        in.hasConfidence = options.HasConfidenceSums != 0;
        // Copied whatever HasConfidenceSums says; confidenceVisible keeps the gauge hidden when
        // there are no sums.
        in.confidenceWord = options.PackedPercentages;
    }
    if (block.irig) {
        in.hasIrig = true;
        in.irigStatus = block.irig->Status();
        in.irigTime = block.irig->LastReaderTime();
    }
    return in;
}

void ComputeStatusViews(core::cards::progcardclass& cards,
                        const core::dataready::DataReadyThreads& threads, StatusViews& views) {
    // The second bound protects views, which has kMaxStreams entries, should the card report more
    // streams.
    for (int s = 0; s < cards.StreamCount() && s < core::cards::kMaxStreams; ++s) {
        if (const core::cards::StreamBlock* block = cards.Stream(s))
            ComputeStatusPanelView(StatusInputsOf(*block, threads.Thread(s)), views[s]);
    }
}

}  // namespace screens::status
