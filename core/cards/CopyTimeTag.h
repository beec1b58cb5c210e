#pragma once

// The time tag of the first frame of the block in a stream's frame copy,
// published whole: the data-ready thread stores it after each copy and the
// status poll reads it here, never from the copy while the next block is
// being written into it.

#include <atomic>
#include <cstdint>
#include <cstring>

#include "setup/FrameHeader.h"

namespace core::cards {

class CopyTimeTag {
  public:
    // From the first frame header of a block (at least its tag's 8 bytes).
    void Store(const std::uint8_t* frame) {
        std::uint64_t tag = 0;
        std::memcpy(&tag, frame, sizeof tag);
        tag_.store(tag, std::memory_order_release);
    }
    void Clear() { tag_.store(0, std::memory_order_release); }
    // A header with the stored tag; the status word is not kept (0).
    setup::FrameHeader Header() const {
        const std::uint64_t tag = tag_.load(std::memory_order_acquire);
        setup::FrameHeader header{};
        std::memcpy(header.TimeTag, &tag, sizeof header.TimeTag);
        return header;
    }

  private:
    std::atomic<std::uint64_t> tag_{0};
    static_assert(sizeof(setup::FrameHeader::TimeTag) == sizeof(std::uint64_t));
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
};

}  // namespace core::cards
