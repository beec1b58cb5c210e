#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "vcard/ThreadStripe.h"

namespace vcard {

// N counts that every card's thread changes and tests read now and then: a
// thread adds into its own stripe, a read sums the stripes (modulo 2^32, so
// a count raised on one thread and lowered on another still sums right).
template <std::size_t N>
class StripedCounts {
  public:
    void Add(std::size_t index, std::uint32_t delta = 1) {
        stripes_[ThreadStripe()].counts[index].fetch_add(delta, std::memory_order_relaxed);
    }
    void Subtract(std::size_t index) { Add(index, ~std::uint32_t{0}); }
    std::uint32_t Total(std::size_t index) const {
        std::uint32_t total = 0;
        for (const Stripe& stripe : stripes_) total += stripe.counts[index].load();
        return total;
    }
    void Reset() {
        for (Stripe& stripe : stripes_)
            for (auto& count : stripe.counts) count.store(0);
    }

  private:
    struct alignas(64) Stripe {
        std::array<std::atomic<std::uint32_t>, N> counts{};
    };
    std::array<Stripe, kThreadStripes> stripes_{};
};

}  // namespace vcard
