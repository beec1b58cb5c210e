#pragma once

#include <atomic>
#include <cstddef>

namespace vcard {

// State that every card's thread writes on every request is split into
// stripes, one cache line each, so that two cards' threads never write the
// same line. Threads take stripes in turn: the few threads of a run's cards
// each have one of their own.
inline constexpr std::size_t kThreadStripes = 16;

inline std::size_t ThreadStripe() {
    static std::atomic<std::size_t> next{0};
    thread_local const std::size_t stripe =
        next.fetch_add(1, std::memory_order_relaxed) % kThreadStripes;
    return stripe;
}

}  // namespace vcard
