#pragma once

// The speaker's patterns by their tones: the error beep plays 100 and 250 Hz,
// the warning beep 800 and 700 Hz.

#include <cstdint>

#include "platform/Speaker.h"

namespace screens::test {

inline bool Beeped(std::uint32_t frequency) {
    for (const auto& beep : platform::RecordedBeeps()) {
        if (beep.frequencyHz == frequency) return true;
    }
    return false;
}
inline bool ErrorBeeped() { return Beeped(250); }
inline bool WarningBeeped() { return Beeped(800); }

}  // namespace screens::test
