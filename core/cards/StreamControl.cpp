// Loading and starting a stream, its data-ready thread and interrupts, and
// its summary row.

#include <algorithm>
#include <limits>
#include <optional>

#include "common/ProgramLog.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardCall.h"
#include "core/cards/IrigAdapter.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/cards/WendAdapter.h"
#include "platform/Sleep.h"
#include "setup/SetupValidation.h"

namespace core::cards {
namespace {

constexpr std::uint32_t kInputSourceTarn = 3;
constexpr std::uint32_t kInputSourceBitsync = 4;
constexpr std::uint32_t kInputSourceSimulator = 5;
constexpr std::int32_t kDefaultBitRate = 1'024'000;

void SetLocksSearching(StreamBlock* block) {
    if (block == nullptr) return;
    block->live.majorLock = kLockSearch;
    block->live.minorLock = kLockSearch;
}

}  // namespace

void progcardclass::LoadDecomSetupAndStart(int stream) {
    const int one[] = {stream};
    LoadDecomSetupsAndStart(one);
}

void progcardclass::LoadDecomSetupsAndStart(std::span<const int> streams) {
    // Only another load refuses it, and says so. Busy work of another
    // thread (the BERT window applying stream 0's tester) is no reason:
    // the streams load beside it, and the poll waits for both.
    const LoadScope load(*this);
    if (!CheckDllCall() || load.Nested()) {
        for (int stream : streams) SetLocksSearching(Stream(stream));
        if (load.Nested() && !streams.empty()) {
            std::string refused;
            for (int stream : streams)
                refused += (refused.empty() ? "" : ", ") + std::to_string(stream + 1);
            common::LogWarning("A load is in progress.  Cannot Start Stream " + refused,
                               streams[0] + 1, false);
        }
        return;
    }
    BusyScope busy(*this);
    bool any = false;
    for (int stream : LoadOrder(streams)) {
        StreamBlock* block = Stream(stream);
        if (block == nullptr) continue;
        any = true;
        // Its reader starts before the next stream loads: the stream's card
        // runs again from its own load on. The driver counts the channel's
        // frames afresh from each load, so the new run is counted from 0.
        if (LoadStopped(stream, *block) && block->active != 0) StartStreamThread(stream, 0);
    }
    if (!any) return;
    PublishStatusValues();
    for (int stream : streams) {
        if (Stream(stream) != nullptr) UpdateStreamSummary(stream);
    }
}

std::vector<int> progcardclass::LoadOrder(std::span<const int> streams) const {
    std::vector<int> order;
    order.reserve(streams.size());
    const auto given = [&](int stream) {
        return std::find(streams.begin(), streams.end(), stream) != streams.end();
    };
    const auto listed = [&](int stream) {
        return std::find(order.begin(), order.end(), stream) != order.end();
    };
    for (int stream : streams) {
        if (listed(stream)) continue;
        std::int32_t card = 0;
        std::int32_t channel = 0;
        StreamToCard(stream, card, channel);
        std::int32_t nextCard = 0;
        std::int32_t nextChannel = 0;
        StreamToCard(stream + 1, nextCard, nextChannel);
        // Streams count card by card: a channel B is the stream after its A.
        if (channel == 0 && nextCard == card && nextChannel == 1 && given(stream + 1))
            order.push_back(stream + 1);
        order.push_back(stream);
    }
    return order;
}

bool progcardclass::LoadStopped(int stream, StreamBlock& block) {
    std::int32_t card = 0;
    std::int32_t channel = 0;
    StreamToCard(stream, card, channel);
    DisableStreamInterrupts(stream);
    platform::Sleep(50);
    SetLocksSearching(&block);
    SumWordLengths(stream);
    setup::DecomSetupRecord& decom = block.decom;
    setup::ApplyMajorFrameMode(decom);
    UpdateStreamSummary(stream);

    bool failed = false;
    // The driver's load resets the channel's frame event once no block of
    // the old setup can set it any more (docs/data-path.md).
    const std::int32_t status =
        CallSlot(table_.OrvaneDecomLoadSetupAndStart, card, channel == 1 ? 1 : 0, &decom);
    if (status != 0) {
        common::LogInfo("Load Decom Setup Failed For Card " + std::to_string(card + 1) +
                            (channel == 1 ? " (Daughter) : " : " (Mother) : "),
                        card + 1, false);
        failed = true;
    } else if (CardHasTarn(card)) {
        const std::int32_t routing =
            decom.eInputSource == kInputSourceTarn ? tarnRouting_[stream] : 0;
        if (CallTarn(tarnTable_.TARNSetORVA_InputRoutingSelection, channel, routing, card) == 0) {
            failed = true;
        }
    }

    block.irig->LoadSetup();
    if (options_.simStart) {
        block.simulator->LoadSetup();
        block.simulator->SetHeld(false);
    } else if (block.simulator->Held()) {
        block.simulator->LoadHeldSetup();
    } else {
        block.simulator->LoadSetup();
    }
    if (block.bitsync && !CardHasTarn(card)) {
        block.bitsync->LoadSetup();
    } else if (block.wend) {
        block.wend->LoadSetup();
    }

    platform::Sleep(10);
    return !failed;
}

void progcardclass::StartStreamThread(int stream, std::optional<std::uint32_t> runFrom) {
    StreamBlock* block = Stream(stream);
    if (block == nullptr) return;
    StopStreamThread(stream);
    hooks_->Start(stream, *block, runFrom);
    block->threadRunning = true;
}

void progcardclass::HandOverStreamThread(int stream) {
    StreamBlock* block = Stream(stream);
    if (block == nullptr) return;
    // The old reader leaves only once it has taken every block announced
    // before it was asked to: the event, as it then stands, tells the new
    // one of a block announced since. The new one counts from the last block
    // the old one took, so it never takes that block again (a block landing
    // during the old reader's last look left the event set for it).
    PauseStreamThread(stream);
    block->readerPaused = false;
    hooks_->Start(stream, *block, hooks_->RunPosition(stream));
    block->threadRunning = true;
}

void progcardclass::PauseStreamThread(int stream) {
    StreamBlock* block = Stream(stream);
    if (block == nullptr || !block->threadRunning) return;
    // The reader waits on the frame event 10 ms at a time and sees the
    // request after the wait. Setting the event to wake it would leave it
    // set for the next reader whenever this one had already left its wait.
    hooks_->RequestStop(stream);
    hooks_->Join(stream);
    block->threadRunning = false;
    block->readerPaused = true;
    SetLocksSearching(block);
    // A stopped stream measures nothing.
    block->live.bitRate = 0;
    block->live.clockReadOnce = false;
    ComputeFrameRates(stream, *block);
}

void progcardclass::StopStreamThread(int stream) {
    StreamBlock* block = Stream(stream);
    if (block == nullptr) return;
    PauseStreamThread(stream);
    if (!block->readerPaused) return;
    block->readerPaused = false;
    hooks_->EndRun(stream);
}

bool progcardclass::EnableStreamInterrupts(int stream) {
    StreamBlock* block = Stream(stream);
    if (block == nullptr || block->active == 0) return false;
    // A running stream's reader goes on through the enable and takes every
    // block announced before the new one takes over; the enable's first
    // block is never announced (docs/data-path.md) and is counted missed.
    // Refused, the enable changes nothing: a running stream keeps its
    // reader, a paused one stays paused.
    if (block->threadRunning || block->readerPaused) {
        if (!EnableDecomInterrupts(stream)) return false;
        HandOverStreamThread(stream);
        return true;
    }
    // A stopped stream's run begins where the channel stands at the enable.
    std::optional<std::uint32_t> runFrom;
    if (GetThreadStats(stream)) runFrom = block->live.threadStats.FramesTotal;
    if (!EnableDecomInterrupts(stream)) return false;
    StartStreamThread(stream, runFrom);
    return true;
}

bool progcardclass::DisableStreamInterrupts(int stream) {
    StreamBlock* block = Stream(stream);
    if (block == nullptr || block->active == 0) return false;
    StopStreamThread(stream);
    return DisableDecomInterrupts(stream);
}

std::int32_t progcardclass::SumWordLengths(int stream) {
    StreamBlock* block = Stream(stream);
    if (block == nullptr) return 0;
    const int words = std::clamp<int>(block->decom.WordsPerFrame, 0, setup::kDecomWordEntries);
    std::int64_t bits = 0;
    for (int i = 0; i < words; ++i) bits += block->decom.Words[i].WordLen;
    block->live.bitsPerMinorFrame = static_cast<std::int32_t>(
        std::min<std::int64_t>(bits, std::numeric_limits<std::int32_t>::max()));
    return block->live.bitsPerMinorFrame;
}

double progcardclass::BitRateForSummary(StreamBlock& block) const {
    switch (block.decom.eInputSource) {
        case kInputSourceBitsync:
            if (block.bitsync) return block.bitsync->Setup().BitRate;
            if (block.wend) return block.wend->Setup().BitRate;
            return kDefaultBitRate;
        case kInputSourceSimulator:
            if (block.simulator) return block.simulator->Setup().SimBitRate;
            return kDefaultBitRate;
        default:
            return kDefaultBitRate;
    }
}

void progcardclass::RefreshStreamSummary(int stream) {
    StreamBlock* block = Stream(stream);
    if (block == nullptr || stream >= streamCount_) return;
    block->decom.BitRate = static_cast<std::int32_t>(
        std::min(BitRateForSummary(*block), double(std::numeric_limits<std::int32_t>::max())));
    FillSummaryRow(block->decom, true, statusArea_->Header.Rows[stream]);
}

void progcardclass::UpdateStreamSummary(int stream) {
    RefreshStreamSummary(stream);
    if (windowHooks_ != nullptr && Stream(stream) != nullptr && stream < streamCount_) {
        windowHooks_->ResetDumpGrids(stream);
    }
}

}  // namespace core::cards
