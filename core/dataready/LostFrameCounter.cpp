#include "core/dataready/LostFrameCounter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace core::dataready {
namespace {

constexpr double kSecondsPerDay = 86'400.0;
constexpr std::uint32_t kCountWentBack = 0x8000'0000;

// The copy area sits at an odd offset of the packed status area.
std::uint16_t WordAt(const std::uint8_t* block, std::int64_t index) {
    std::uint16_t word;
    std::memcpy(&word, block + index * 2, sizeof word);
    return word;
}

}  // namespace

double UnwrapYearEnd(double earlier, double later) {
    if (later >= earlier - kSecondsPerDay / 2) return later;
    // Day 1 starts at one day's seconds, so the old year's last day number
    // is the length of that year in days.
    return later + std::floor(earlier / kSecondsPerDay) * kSecondsPerDay;
}

void LostFrameCounter::Start(const BlockShape& shape, std::optional<std::uint32_t> runFrom) {
    shape_ = shape;
    expectedCounter_ = -1;
    lastTime_ = -1.0;
    haveTotal_ = runFrom.has_value();
    haveNotTaken_ = false;
    lostFrames_.store(0, std::memory_order_relaxed);
    missedBlocks_.store(0, std::memory_order_relaxed);
    framesMissed_.store(0, std::memory_order_relaxed);
    framesTransferred_.store(runFrom.value_or(0), std::memory_order_relaxed);
    blocksSeen_.store(0, std::memory_order_relaxed);
    blocksNotTaken_.store(0, std::memory_order_relaxed);
}

void LostFrameCounter::SetFrameRate(double minorFramesPerSecond) {
    framePeriod_.store(minorFramesPerSecond > 0.0 ? 1.0 / minorFramesPerSecond : 0.0,
                       std::memory_order_relaxed);
}

void LostFrameCounter::CountNotTaken(std::uint32_t framesTotal) {
    if (haveNotTaken_ && framesTotal == lastNotTaken_) return;
    haveNotTaken_ = true;
    lastNotTaken_ = framesTotal;
    blocksNotTaken_.fetch_add(1, std::memory_order_relaxed);
}

void LostFrameCounter::EndRun(std::uint32_t framesTotal) {
    if (!haveTotal_ || framesTotal == 0) return;
    const std::uint32_t missed = framesTotal - framesTransferred_.load(std::memory_order_relaxed);
    // A count that went back (the channel made anew) tells of nothing this
    // run missed.
    if (missed == 0 || missed >= kCountWentBack) return;
    missedBlocks_.fetch_add(1, std::memory_order_relaxed);
    framesMissed_.fetch_add(missed, std::memory_order_relaxed);
    lostFrames_.fetch_add(missed, std::memory_order_relaxed);
    framesTransferred_.store(framesTotal, std::memory_order_relaxed);
}

std::uint32_t LostFrameCounter::CountFrames(const std::uint8_t* block, int frames) {
    const bool checkCounters = shape_.minorFramesPerMajor > 1;
    const std::int32_t first = shape_.firstFrame;
    const std::int32_t cycle = std::int32_t{shape_.lastFrame} - first + 1;
    std::uint32_t lost = 0;
    for (int i = 0; i < frames; ++i) {
        const std::uint16_t status =
            WordAt(block, kStatusWordIndex + std::int64_t{i} * shape_.frameWords);
        if ((status & kValidFrameMask) != kValidFrameMask) {
            ++lost;
            // The lost frame still took its place in the counter's cycle.
            if (expectedCounter_ >= 0) {
                expectedCounter_ = first + (expectedCounter_ - first + 1) % cycle;
            }
            continue;
        }
        if (!checkCounters || cycle <= 0) continue;
        const std::int32_t counter = status & kFrameCounterMask;
        if (counter < first || counter - first >= cycle) {
            // A counter outside the setup's range says nothing about the
            // gap: count this frame and take the next one as the reference.
            ++lost;
            expectedCounter_ = -1;
            continue;
        }
        if (expectedCounter_ >= 0) {
            lost += static_cast<std::uint32_t>((counter - expectedCounter_ + cycle) % cycle);
        }
        expectedCounter_ = first + (counter - first + 1) % cycle;
    }
    return lost;
}

std::uint32_t LostFrameCounter::FramesLateBy(double firstFrameTime) const {
    const double period = framePeriod_.load(std::memory_order_relaxed);
    if (period <= 0.0 || shape_.framesPerInterrupt < 1 || lastTime_ < 0.0 ||
        firstFrameTime < 0.0) {
        return 0;
    }
    const double interval = shape_.framesPerInterrupt * period;
    const double late = UnwrapYearEnd(lastTime_, firstFrameTime) - lastTime_ - interval;
    // A block early or late by less than half a frame is jitter of the tags;
    // a block early by more is a clock step, which loses nothing.
    if (late <= 0.5 * period) return 0;
    const double frames = std::round(late / period);
    if (frames >= double(std::numeric_limits<std::uint32_t>::max())) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(frames);
}

void LostFrameCounter::CountBlock(const void* block, int frames, double firstFrameTime,
                                  std::uint32_t framesTotal) {
    if (frames > shape_.framesPerInterrupt) frames = shape_.framesPerInterrupt;
    if (frames < 0 || shape_.frameWords < kStatusWordIndex + 1) frames = 0;

    // The gap from where the run stood (the last block taken, or the
    // driver's count at the run's start); without one the first block is
    // the reference. A driver that keeps no count (0) tells of no gap.
    std::uint32_t missedByCount = 0;
    if (haveTotal_ && framesTotal != 0) {
        const std::uint32_t expected =
            framesTransferred_.load(std::memory_order_relaxed) +
            static_cast<std::uint32_t>(shape_.framesPerInterrupt);
        if (framesTotal != expected) {
            missedBlocks_.fetch_add(1, std::memory_order_relaxed);
            // A count that went back (the driver's channel made anew) tells no number.
            const std::uint32_t missed = framesTotal - expected;
            if (missed < kCountWentBack) {
                framesMissed_.fetch_add(missed, std::memory_order_relaxed);
                missedByCount = missed;
            }
        }
    }
    haveTotal_ = true;
    framesTransferred_.store(framesTotal, std::memory_order_relaxed);

    const std::uint32_t perFrame =
        block == nullptr ? 0 : CountFrames(static_cast<const std::uint8_t*>(block), frames);
    const std::uint32_t byTime = FramesLateBy(firstFrameTime);
    if (firstFrameTime >= 0.0) lastTime_ = firstFrameTime;
    // The time gap covers the frames the counters saw missing between the
    // blocks, so it replaces their count rather than adding to it. Each is
    // short of the truth somewhere: the counters see a gap only modulo their
    // cycle, the time only once the rate is known. The driver's count names
    // the frames of the blocks missed exactly, so a gap of a whole counter
    // cycle before the first rate still counts all its frames.
    const std::uint32_t lost = std::max(byTime > 0 ? byTime : perFrame, missedByCount);
    if (lost != 0) lostFrames_.fetch_add(lost, std::memory_order_relaxed);
    blocksSeen_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace core::dataready
