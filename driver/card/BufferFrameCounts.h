#pragma once

// The two running counts that tell a reader of a channel's one-block frame
// buffer which block it copied. The buffer is rewritten in place, and the
// writer never waits for its readers, so a reader's copy can meet the next
// block's write. `Begun` rises before the buffer is touched, `Total` once
// the block is whole in it: a reader that takes Total (acquire) before its
// copy and finds Begun still the same after it (an acquire fence between the
// copy and that read) holds exactly block Total. Only the count alone, which
// rises after the block, could not tell a copy taken after the next block
// was written, but before it was counted, from the block counted: that copy
// went out again as a new block once the count and the event came.
// One writer at a time; readers from any thread. No lock.

#include <atomic>
#include <cstdint>

namespace driver {

class BufferFrameCounts {
  public:
    // Before the block of `frames` frames goes into the buffer.
    void BeginBlock(std::uint32_t frames) {
        begun_.store(total_.load(std::memory_order_relaxed) + frames, std::memory_order_relaxed);
        // The buffer's writes stay after the store above.
        std::atomic_thread_fence(std::memory_order_release);
    }
    // Once the block begun is whole in the buffer (or was given up: it still
    // counts, so that a reader sees the gap).
    void EndBlock() { total_.store(begun_.load(std::memory_order_relaxed), std::memory_order_release); }

    std::uint32_t Total() const { return total_.load(std::memory_order_acquire); }
    std::uint32_t Begun() const { return begun_.load(std::memory_order_acquire); }
    // Both back to 0 (a new setup); no block is being written.
    void Reset() {
        begun_.store(0, std::memory_order_relaxed);
        total_.store(0, std::memory_order_relaxed);
    }

  private:
    std::atomic<std::uint32_t> begun_{0};
    std::atomic<std::uint32_t> total_{0};
};

}  // namespace driver
