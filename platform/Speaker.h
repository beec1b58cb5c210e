#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Export.h"

namespace platform {

struct BeepRecord {
    std::uint32_t frequencyHz;
    std::uint32_t durationMs;

    friend bool operator==(const BeepRecord&, const BeepRecord&) = default;
};

// The most recent beeps kept; older ones are dropped.
inline constexpr std::size_t kBeepRecordCapacity = 4096;

// Plays a tone: there is no sound device, so the beep is recorded and the
// caller is held for its duration, as the system's timing expects of a beep.
// Always true.
ORVANE_PLATFORM_API bool Beep(std::uint32_t frequencyHz, std::uint32_t durationMs);

// The recorded beeps, oldest first.
ORVANE_PLATFORM_API std::vector<BeepRecord> RecordedBeeps();
ORVANE_PLATFORM_API void ClearRecordedBeeps();

// Off: beeps are recorded and return at once (tests). On by default.
ORVANE_PLATFORM_API void SetBeepWaiting(bool wait);

}  // namespace platform
