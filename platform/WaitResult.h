#pragma once

#include <cstdint>

namespace platform {

// Time-outs are in milliseconds; kInfinite waits for ever.
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

enum class WaitResult {
    Signalled,  // the object was signalled (a mutex: now owned)
    Timeout,    // the time-out ran out first
    Abandoned,  // a mutex whose owner ended without releasing it: now owned by the caller
    Failed,     // not a waitable object, or the wait itself failed
};

}  // namespace platform
