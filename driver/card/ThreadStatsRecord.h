#pragma once

// A channel's transfer statistics as the exports hand them to the caller.

#include <cstddef>
#include <cstdint>

namespace driver {

struct ThreadStatsRecord {
    std::uint32_t LostFlag;        // 1 while the last dispatch saw lost interrupts
    std::uint32_t FramesTotal;     // minor frames transferred since the channel was made
    std::uint32_t PlugInValue;     // the kernel plug-in's value of the last interrupt
    std::uint32_t LostInterrupts;  // dispatches that found interrupts lost
    // Minor frames whose transfer into the buffer has begun: FramesTotal
    // but while a block is being written (BufferFrameCounts.h).
    std::uint32_t FramesBegun;
};

static_assert(sizeof(ThreadStatsRecord) == 20);
static_assert(offsetof(ThreadStatsRecord, LostFlag) == 0);
static_assert(offsetof(ThreadStatsRecord, FramesTotal) == 4);
static_assert(offsetof(ThreadStatsRecord, PlugInValue) == 8);
static_assert(offsetof(ThreadStatsRecord, LostInterrupts) == 12);
static_assert(offsetof(ThreadStatsRecord, FramesBegun) == 16);

}  // namespace driver
