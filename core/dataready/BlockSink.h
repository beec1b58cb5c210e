#pragma once

// What a stream's data-ready thread hands its frame dump windows with every
// block it takes, and the slots they attach to. The thread never waits for
// a window: a detach waits instead for a hand-off in progress to end.

#include <array>
#include <atomic>
#include <cstdint>

#include "core/dataready/LostFrameCounter.h"

namespace core::dataready {

// One block as the thread took it. Valid only during TakeBlock.
struct TakenBlock {
    const std::uint8_t* bytes = nullptr;  // 16-bit little-endian words
    std::uint32_t byteCount = 0;
    int frames = 0;           // whole frames in the bytes
    BlockShape shape;         // the setup the stream was started with
    std::int32_t wordsPerFrame = 0;
    std::uint8_t commonWordLength = 16;
    double minorFrameRate = 0.0;
    std::uint32_t lostFrames = 0;  // before this block is counted
};

class BlockSink {
  public:
    // On the data-ready thread: no waiting, no allocation, no widgets.
    virtual void TakeBlock(const TakenBlock& block) noexcept = 0;

  protected:
    ~BlockSink() = default;
};

inline constexpr int kBlockSinkSlots = 2;  // a stream's serial and FPI dump windows

class BlockSinkSlots {
  public:
    // GUI thread. False when every slot is taken; attaching twice is one.
    bool Attach(BlockSink* sink);
    // GUI thread. Afterwards the thread neither uses nor will use the sink.
    void Detach(BlockSink* sink);
    // Data-ready thread: hands the block to every attached sink.
    void Feed(const TakenBlock& block) noexcept;

  private:
    std::array<std::atomic<BlockSink*>, kBlockSinkSlots> sinks_{};
    // Odd while the thread hands a block out.
    std::atomic<std::uint32_t> pass_{0};
};

}  // namespace core::dataready
