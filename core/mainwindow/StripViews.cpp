/*
 * Fills the strip views by one of two routes. Live, a stream block's bitsync, decom and IRIG
 * readings are gathered into one input record for LiveStripView; in playback, the published status
 * values are copied out and given to PlaybackStripView. With no status area, or a null stream
 * block, the views concerned keep what they held.
 */
#include "core/mainwindow/StripViews.h"

#include <cstring>

#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardClient.h"
#include "core/cards/IrigAdapter.h"

namespace core::mainwindow {
namespace {

LiveStripInputs LiveInputs(cards::StreamBlock& block) {
    LiveStripInputs in;
    if (block.bitsync) {
        in.hasBitsync = true;
        in.bitsyncStatus = block.bitsync->LastStatus();
        const setup::BitsyncOptionsRecord& options = block.bitsync->Options();
        in.hasConfidence = options.HasConfidenceSums != 0;
        // Only the low byte counts: 0x1432 gives 0x32, which is 50.
        in.confidence = options.PackedPercentages & 0xFF;
    }
    in.minorPerMajor = block.decom.NumSubframes;
    in.minorLock = block.live.minorLock;
    in.majorLock = block.live.majorLock;
    in.bitRate = block.live.bitRate;
    if (block.irig) {
        in.hasIrig = true;
        // The last reader time goes in before GetNowTime is handed the field; the other way round
        // it would overwrite the newer time.
        in.irigTime = block.irig->LastReaderTime();
        block.irig->GetNowTime(in.irigTime);
        in.irigStatus = block.irig->Status();
    }
    return in;
}

}  // namespace

void ComputeStripViews(cards::progcardclass& cards, bool playback, StripViews& views) {
    if (playback) {
        const cards::StatusArea* area = cards.Area();
        if (area == nullptr) return;
        for (int s = 0; s < cards::kMaxStreams; ++s) {
            // Another process writes these: take a copy, read it once.
            double values[cards::kStatusFieldCount];
            std::memcpy(values, area->Streams[s].StatusValues, sizeof(values));
            std::int32_t minorPerMajor = 0;
            std::memcpy(&minorPerMajor, &area->Header.Rows[s].NumSubframes, sizeof(minorPerMajor));
            PlaybackStripView(values, minorPerMajor, views[s]);
        }
        return;
    }
    // The second bound keeps the index inside views, which has kMaxStreams entries.
    for (int s = 0; s < cards.StreamCount() && s < cards::kMaxStreams; ++s) {
        if (cards::StreamBlock* block = cards.Stream(s))
            LiveStripView(LiveInputs(*block), views[s]);
    }
}

}  // namespace core::mainwindow
