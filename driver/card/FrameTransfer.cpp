#include "driver/card/FrameTransfer.h"

#include <cstring>
#include <mutex>

#include "driver/library/DebugLog.h"
#include "driver/card/DecomCard.h"
#include "driver/library/LibraryFlags.h"
#include "driver/card/SharedMemOutput.h"
#include "platform/Sleep.h"

namespace driver {

namespace {

bool DmaAttempt(decomchannelclass& channel, std::uint32_t bytes) {
    // One DMA per channel position at a time, across all cards.
    std::lock_guard lock(
        Library()
            .transferLocks[static_cast<std::size_t>(decomcardclass::Position(channel.Channel()))]);
    return channel.DmaReadBlock(bytes, channel.FrameBuffer());
}

// A failed DMA is tried once more after the bridge's configuration rewrite;
// a second failure switches the card to copying until its next enable.
bool MoveByDma(decomcardclass& card, decomchannelclass& channel, std::uint32_t bytes) {
    if (DmaAttempt(channel, bytes)) return true;
    channel.Count(TransferCount::kDmaFailures);
    WriteLogText("DMA XFER NOT WORKING....RETRY", card.CardIndex());
    if (card.Bridge() != nullptr && !gSimulateMode && card.IsValid())
        P9080_RewriteConfigE8(*card.Bridge());
    platform::Sleep(1);
    if (DmaAttempt(channel, bytes)) return true;
    channel.Count(TransferCount::kDmaFailures);
    SpeakerErrorBeep();
    WriteLogText("DMA XFER NOT WORKING....RETRY FAILED.  SWITCHING TO NON-DMA MODE",
                 card.CardIndex());
    card.SetNoDma(true);
    return false;
}

bool MoveByCopy(decomchannelclass& channel, std::uint32_t bytes) {
    if (gSimulateMode) return true;
    const std::uint8_t* window = channel.FrameWindow();
    if (window == nullptr) return false;
    std::memcpy(channel.FrameBuffer(), window, bytes);
    channel.Count(TransferCount::kBlocksByCopy);
    return true;
}

}  // namespace

void FrameTransfer(decomcardclass& card, int channel) {
    if (gDetaching) return;
    decomchannelclass* target = card.Channel(channel);
    if (target == nullptr) return;
    const BlockSize size = target->TransferSize();
    if (size.bytes == 0 || target->FrameBuffer() == nullptr) return;
    switch (target->TransfersHeld()) {
        case TransferHold::kNone:
            break;
        case TransferHold::kSkip:
            return;
        case TransferHold::kCount:
            target->BeginBlock(size.framesPerInterrupt);
            target->EndBlock();
            return;
    }

    target->SetPlugInValue(
        card.InterruptBlock(channel).plugInValue.load(std::memory_order_relaxed));
    if (gForceDmaOff) card.SetNoDma(true);

    // A reader that copies the buffer while this block goes in finds the
    // block begun and takes neither its copy nor the count before it
    // (BufferFrameCounts.h). A block that could not be moved still counts,
    // so the reader sees the gap.
    target->BeginBlock(size.framesPerInterrupt);
    bool moved = false;
    if (!card.NoDma()) {
        moved = MoveByDma(card, *target, size.bytes);
        if (moved) target->Count(TransferCount::kBlocksByDma);
    }
    if (!moved) moved = MoveByCopy(*target, size.bytes);
    target->EndBlock();
    // Without a frame window there is nothing new in the buffer to announce.
    if (!moved) return;

    AnnounceMovedBlock(*target, size.bytes);
}

void AnnounceMovedBlock(decomchannelclass& channel, std::uint32_t bytes) {
    if (channel.NoteBlockMoved()) AnnounceBlock(channel, bytes);
}

void AnnounceBlock(decomchannelclass& channel, std::uint32_t bytes) {
    channel.SignalFrameEvent();
    channel.Count(TransferCount::kBlocksAnnounced);
    const std::int32_t stream = channel.SharedMemStream();
    if (gSharedMemOutput && stream >= 0)
        WriteSharedMemOutput(stream, kSharedMemFrameMode, channel.Setup(), bytes,
                             channel.FrameBuffer());
}

}  // namespace driver
