#include "core/dataready/DataReadyThread.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "common/ProgramLog.h"
#include "core/cards/StreamBlock.h"
#include "platform/Sleep.h"
#include "platform/Thread.h"
#include "setup/FrameHeader.h"
#include "setup/TimeTag.h"

namespace core::dataready {
namespace {

constexpr std::uint32_t kNoEventPollMs = 100;

// The driver never waits for its reader: the next transfer may already be
// writing the buffer while it is copied (the count read after the copy
// shows it). Its own function, writing only the thread's own staging
// buffer, so that ThreadSanitizer is told of this one race alone.
[[gnu::noinline]] void CopyFromDriverBuffer(std::uint8_t* staging, const std::uint8_t* buffer,
                                            std::uint32_t bytes) {
    std::memcpy(staging, buffer, bytes);
}

// A driver that keeps no count begun (0) is taken at its total alone.
bool KeepsBegunCount(const driver::ThreadStatsRecord& stats) { return stats.FramesBegun != 0; }

bool BlockUnderWay(const driver::ThreadStatsRecord& stats) {
    return KeepsBegunCount(stats) && stats.FramesBegun != stats.FramesTotal;
}

bool BlockBegunSince(const driver::ThreadStatsRecord& stats, std::uint32_t total) {
    return (KeepsBegunCount(stats) ? stats.FramesBegun : stats.FramesTotal) != total;
}

}  // namespace

dlldrdyclass::dlldrdyclass(DataReadyPort& port, const DataReadyFlags& flags)
    : port_(port), flags_(flags), staging_(new std::uint8_t[kDriverBufferBytes]) {}

dlldrdyclass::~dlldrdyclass() {
    RequestStop();
    Join();
}

void dlldrdyclass::InitStream(int stream, cards::StreamBlock& block,
                              std::optional<std::uint32_t> runFrom) {
    stream_ = stream;
    driverBuffer_ = static_cast<const std::uint8_t*>(block.frameBuffer);
    copyArea_ = block.frameCopy;
    copyTimeTag_ = &block.copyTimeTag;
    frameEvent_ = block.frameEvent;
    const setup::DecomSetupRecord& decom = block.decom;
    blockBytes_ = std::min(decom.BlockLength, kDriverBufferBytes);
    if (block.bufferBytes != 0) blockBytes_ = std::min(blockBytes_, block.bufferBytes);

    BlockShape shape;
    shape.firstFrame = decom.FirstFrame;
    shape.lastFrame = decom.LastFrame;
    shape.minorFramesPerMajor = decom.NumSubframes;
    shape.frameWords = std::int32_t{decom.WordsPerFrame} + 5;
    shape.framesPerInterrupt = decom.FramesPerInterrupt;
    counter_.Start(shape, runFrom);
    SetFrameRate(0.0);
    taken_ = TakenBlock{};
    taken_.shape = shape;
    taken_.wordsPerFrame = decom.WordsPerFrame;
    taken_.commonWordLength = decom.CommonWordLength;
    // Only the frames that lie whole inside the copied bytes are counted.
    const std::uint32_t frameBytes = shape.frameWords > 0 ? shape.frameWords * 2u : 0u;
    framesInBlock_ = frameBytes == 0
                         ? 0
                         : static_cast<int>(std::min<std::uint32_t>(
                               std::max<std::int16_t>(shape.framesPerInterrupt, 0),
                               blockBytes_ / frameBytes));
    taken_.byteCount = blockBytes_;
    taken_.frames = framesInBlock_;
    decodedTime_.store(-1.0, std::memory_order_relaxed);
    if (copyArea_ != nullptr) std::memset(copyArea_, 0, blockBytes_);
    copyTimeTag_->Clear();
}

void dlldrdyclass::Start() {
    if (thread_) return;
    thread_ = platform::Thread::Create([this](platform::Thread& self) { Execute(self); }, true);
    // A block waits in the driver's buffer only until the next one: the
    // thread takes the highest priority the process may (real-time where
    // permitted, else the strongest nice value; a refusal is logged once).
    thread_->RaiseToHighestAllowed();
    thread_->Resume();
}

void dlldrdyclass::EndRun() {
    if (thread_) return;
    driver::ThreadStatsRecord stats{};
    if (port_.FetchThreadStats(stream_, stats)) counter_.EndRun(stats.FramesTotal);
}

void dlldrdyclass::RequestStop() {
    if (thread_) thread_->RequestStop();
}

void dlldrdyclass::Join() {
    if (!thread_) return;
    thread_->RequestStop();
    thread_->Join();
    thread_.reset();
}

// Asked to stop, the thread still takes the block that woke it, and then
// looks once more without waiting: a block announced before the stop is the
// old reader's to take. Left to the next reader, a load or flush in between
// could change what the buffer holds under the event.
void dlldrdyclass::Execute(platform::Thread& self) {
    int timeouts = 0;
    driver::ThreadStatsRecord stats{};
    for (;;) {
        const bool stopping = self.StopRequested();
        if (frameEvent_ == platform::kInvalidHandle || frameEvent_ == 0) {
            if (stopping) break;
            platform::Sleep(kNoEventPollMs);
            continue;
        }
        const platform::WaitResult result =
            platform::WaitForObject(frameEvent_, stopping ? 0 : kFrameWaitMs);
        if (result == platform::WaitResult::Signalled) {
            timeouts = 0;
            TakeAnnouncedBlock(stats);
        } else if (!stopping) {
            port_.FetchThreadStats(stream_, stats);
            if (flags_.underServer && ++timeouts > kTimeoutsBeforeIrig) {
                port_.PublishIrigTime(stream_);
                timeouts = 0;
            }
        }
        if (stopping) break;
    }
    archive_.Close();
}

void dlldrdyclass::TakeAnnouncedBlock(driver::ThreadStatsRecord& stats) {
    port_.FetchThreadStats(stream_, stats);
    bool newBlock = true;
    try {
        newBlock = RawBufToFramedBuf(stats);
    } catch (const std::exception&) {
        common::LogError("dlldrdythreadunit.RawBufToFramedBuf  failed", 0, false);
    }
    if (newBlock && flags_.underServer) port_.SignalDataReady(stream_, DecodedTime());
}

// The driver counts each block twice (driver/card/BufferFrameCounts.h):
// FramesBegun before the block goes into its buffer, FramesTotal once it is
// whole there, and sets the event after that. A copy is block FramesTotal
// when no block had begun before it (FramesBegun equal to the total read
// before the copy) and none began during it (the same after it). One that
// began during the copy may have written into it: the copy is taken again.
// One under way already is left to the event that follows it. The total
// alone could not tell a copy made after the next block was written, but
// before it was counted: that copy went out under the last count, and the
// same block again once the count and its event came.
//
// A block given up on that way is gone, and is counted as not taken: the gap
// is counted only at the next block taken, so a thread whose copies are
// always met by a newer block would otherwise report no loss at all.
bool dlldrdyclass::TakeBlock(driver::ThreadStatsRecord& stats) {
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        const std::uint32_t before = stats.FramesTotal;
        if (counter_.AlreadyRead(before)) return false;
        if (BlockUnderWay(stats)) {
            counter_.CountNotTaken(before);
            return false;
        }
        CopyFromDriverBuffer(staging_.get(), driverBuffer_, blockBytes_);
        // The copy's reads stay before the counts' second read.
        std::atomic_thread_fence(std::memory_order_acquire);
        port_.FetchThreadStats(stream_, stats);
        if (!BlockBegunSince(stats, before)) return true;
        counter_.CountNotTaken(before);
    }
    return false;
}

bool dlldrdyclass::RawBufToFramedBuf(driver::ThreadStatsRecord& stats) {
    if (flags_.suspended.load(std::memory_order_relaxed)) return true;
    if (driverBuffer_ == nullptr || copyArea_ == nullptr) return true;
    if (!TakeBlock(stats)) return false;
    const std::uint8_t* block = staging_.get();
    std::memcpy(copyArea_, block, blockBytes_);

    double time = -1.0;
    if (blockBytes_ >= sizeof(setup::FrameHeader)) {
        copyTimeTag_->Store(block);
        std::uint32_t flag13 = 0;
        std::uint32_t counter = 0;
        std::uint32_t flag14 = 0;
        setup::DecodeTimeTag(block, time, flag13, counter, flag14);
    }
    decodedTime_.store(time, std::memory_order_relaxed);

    if (flags_.archivingOn.load(std::memory_order_relaxed)) archive_.Write(block, blockBytes_);

    // The visible dump windows, before the block is counted.
    taken_.bytes = block;
    taken_.minorFrameRate = minorFrameRate_.load(std::memory_order_relaxed);
    taken_.lostFrames = counter_.LostFrames();
    sinks_.Feed(taken_);

    counter_.CountBlock(block, framesInBlock_, time, stats.FramesTotal);
    return true;
}

}  // namespace core::dataready
