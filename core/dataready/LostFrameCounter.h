#pragma once

// Counts a stream's lost frames and missed blocks from the blocks its
// data-ready thread sees. Only that thread calls Start, CountBlock and
// CountNotTaken; the counts may be read and the lost frames cleared from
// any thread.

#include <atomic>
#include <cstdint>
#include <optional>

namespace core::dataready {

// What the counter needs of a stream's decommutator setup.
struct BlockShape {
    std::int16_t firstFrame = 0;
    std::int16_t lastFrame = 0;
    std::uint32_t minorFramesPerMajor = 1;
    std::int32_t frameWords = 0;  // data words + the five header words
    std::int16_t framesPerInterrupt = 1;
};

// Status-word bit 14: set for a frame the card did not mark lost.
inline constexpr std::uint16_t kValidFrameMask = 0x4000;
inline constexpr std::uint16_t kFrameCounterMask = 0x3FF;
inline constexpr int kStatusWordIndex = 4;

class LostFrameCounter {
  public:
    // Forgets every earlier block and count. `runFrom` is the driver's
    // running frame count where the stream's run stands at the start (at a
    // load, an enable, or the last block an earlier reader of the same run
    // took): every frame the driver moves after it is taken or counted
    // missed. Without it the first block taken is the reference.
    void Start(const BlockShape& shape, std::optional<std::uint32_t> runFrom);
    void SetFrameRate(double minorFramesPerSecond);

    // One block (16-bit little-endian words, any alignment) of `frames` frames (at most the shape's frames per
    // interrupt), the decoded time of its first frame in seconds of the year
    // and the driver's running count of transferred frames.
    void CountBlock(const void* block, int frames, double firstFrameTime,
                    std::uint32_t framesTotal);

    // Whether the driver's running count says the block in its buffer was
    // read already: a wake-up can come for a block that landed between the
    // previous wake-up and that block's read, or for the last block the
    // run's earlier reader took, and reading it again would archive it
    // twice. A count of 0 is a driver that keeps none, never a block
    // already read.
    bool AlreadyRead(std::uint32_t framesTotal) const {
        return haveTotal_ && framesTotal != 0 &&
               framesTotal == framesTransferred_.load(std::memory_order_relaxed);
    }

    // A block the thread woke for and gave up on (the next block was
    // already going into the buffer, or began during every copy): gone
    // before it could be read. Counted once whatever the wake-ups that meet
    // it. A gap before a later block taken counts it among the missed
    // blocks too; a thread that never takes another one counts it here
    // alone.
    void CountNotTaken(std::uint32_t framesTotal);

    // The run ends (the stream stops) with the driver's count at
    // `framesTotal`: the blocks it moved after the last one taken are
    // counted missed, as a gap before a next block would be.
    void EndRun(std::uint32_t framesTotal);

    // The driver's count of the last block taken, or where the run stood
    // at the start when none was; none when neither is known. A reader
    // that takes the run over goes on from here.
    std::optional<std::uint32_t> RunPosition() const {
        if (!haveTotal_) return std::nullopt;
        return framesTransferred_.load(std::memory_order_relaxed);
    }

    std::uint32_t LostFrames() const { return lostFrames_.load(std::memory_order_relaxed); }
    std::uint32_t MissedBlocks() const { return missedBlocks_.load(std::memory_order_relaxed); }
    // The frames of the blocks missed, by the driver's count: what the lost
    // frames come to when every loss is a block the thread missed.
    std::uint32_t FramesMissed() const { return framesMissed_.load(std::memory_order_relaxed); }
    std::uint32_t FramesTransferred() const {
        return framesTransferred_.load(std::memory_order_relaxed);
    }
    std::uint32_t BlocksSeen() const { return blocksSeen_.load(std::memory_order_relaxed); }
    std::uint32_t BlocksNotTaken() const {
        return blocksNotTaken_.load(std::memory_order_relaxed);
    }
    // Safe while the thread counts: the thread only ever adds.
    void ResetLostFrames() { lostFrames_.store(0, std::memory_order_relaxed); }

  private:
    std::uint32_t CountFrames(const std::uint8_t* block, int frames);
    std::uint32_t FramesLateBy(double firstFrameTime) const;

    BlockShape shape_;
    std::atomic<double> framePeriod_{0.0};
    std::int32_t expectedCounter_ = -1;  // -1: no frame seen since the start
    double lastTime_ = -1.0;
    bool haveTotal_ = false;
    bool haveNotTaken_ = false;
    std::uint32_t lastNotTaken_ = 0;
    std::atomic<std::uint32_t> lostFrames_{0};
    std::atomic<std::uint32_t> missedBlocks_{0};
    std::atomic<std::uint32_t> framesMissed_{0};
    std::atomic<std::uint32_t> framesTransferred_{0};
    std::atomic<std::uint32_t> blocksSeen_{0};
    std::atomic<std::uint32_t> blocksNotTaken_{0};
};

// The later of two times of the year as seen after `earlier`: a time that
// falls more than half a day before `earlier` has passed the year's end.
double UnwrapYearEnd(double earlier, double later);

}  // namespace core::dataready
