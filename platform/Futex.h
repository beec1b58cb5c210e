#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Deadline.h"
#include "platform/Export.h"

namespace platform::futex {

// Blocks while *word == expected, until woken or the deadline passes. A word
// in memory shared between processes must not use the private variant.
// Returns false only when the deadline passed.
ORVANE_PLATFORM_API bool WaitWhileEqual(std::atomic<std::uint32_t>& word, std::uint32_t expected,
                                        const Deadline& deadline, bool processShared);

ORVANE_PLATFORM_API void Wake(std::atomic<std::uint32_t>& word, int count, bool processShared);

inline constexpr int kWakeAll = 0x7FFFFFFF;

}  // namespace platform::futex
