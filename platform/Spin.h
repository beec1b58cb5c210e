#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Tells the processor this is a busy wait (frees the sibling hyperthread,
// saves power).
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spins up to `nanoseconds` until `done` holds; the clock is read only
// every 64 rounds.
template <class Done>
bool SpinUntil(std::uint32_t nanoseconds, Done&& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(nanoseconds);
    for (unsigned round = 1;; ++round) {
        if (done()) return true;
        CpuRelax();
        if (round % 64 == 0 && std::chrono::steady_clock::now() >= end) return done();
    }
}

}  // namespace platform
